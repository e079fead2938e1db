/* Prints an Access file's user tables the way libmdb reads them: a header line per table, its
 * column names, then its rows, values tab-separated. Built for Windows it opens the file by
 * its UTF-16 name with _wfopen and hands the stream to mdb_open_stream, as the program does;
 * built natively it uses mdb_open, so the two outputs can be compared byte for byte.
 * Jet 3 files in code page 932 are read as CP932, as the program reads them. */
#include <mdbtools.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

static void setCharset(const char *value)
{
#ifdef _WIN32
    _putenv_s("MDB_JET3_CHARSET", value ? value : "");
#else
    if (value)
        setenv("MDB_JET3_CHARSET", value, 1);
    else
        unsetenv("MDB_JET3_CHARSET");
#endif
}

static int dump(MdbHandle *mdb)
{
    if (mdb->f->jet_version == MDB_VER_JET3 && mdb->f->code_page == 932) {
        mdb_iconv_close(mdb);
        setCharset("CP932");
        mdb_iconv_init(mdb);
        setCharset(NULL);
    }
    printf("jet %s, code page %d\n", mdb->f->jet_version == MDB_VER_JET3 ? "3" : "4", mdb->f->code_page);
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        fprintf(stderr, "mdbcheck: no catalogue\n");
        return 1;
    }
    int failed = 0;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        MdbCatalogEntry *entry = g_ptr_array_index(mdb->catalog, i);
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        MdbTableDef *table = mdb_read_table(entry);
        if (!table) {
            printf("[%s] unreadable\n", entry->object_name);
            failed = 1;
            continue;
        }
        mdb_read_columns(table);
        mdb_rewind_table(table);
        printf("[%s] %lu rows\n", entry->object_name, (unsigned long)table->num_rows);
        char **values = calloc(table->num_cols, sizeof *values);
        int *lengths = calloc(table->num_cols, sizeof *lengths);
        for (unsigned int c = 0; c < table->num_cols; ++c) {
            MdbColumn *col = g_ptr_array_index(table->columns, c);
            printf("%s%s", c ? "\t" : "", col->name);
            values[c] = malloc(mdb->bind_size);
            mdb_bind_column(table, (int)c + 1, values[c], &lengths[c]);
        }
        printf("\n");
        while (mdb_fetch_row(table)) {
            for (unsigned int c = 0; c < table->num_cols; ++c)
                printf("%s%s", c ? "\t" : "", values[c]);
            printf("\n");
        }
        for (unsigned int c = 0; c < table->num_cols; ++c)
            free(values[c]);
        free(values);
        free(lengths);
        mdb_free_tabledef(table);
    }
    return failed;
}

#ifdef _WIN32
int wmain(int argc, wchar_t **argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc != 2) {
        fprintf(stderr, "usage: mdbcheck FILE.mdb\n");
        return 2;
    }
    FILE *stream = _wfopen(argv[1], L"rb");
    if (!stream) {
        fprintf(stderr, "mdbcheck: cannot open %ls\n", argv[1]);
        return 1;
    }
    MdbHandle *mdb = mdb_open_stream(stream, MDB_NOFLAGS);
#else
int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mdbcheck FILE.mdb\n");
        return 2;
    }
    MdbHandle *mdb = mdb_open(argv[1], MDB_NOFLAGS);
#endif
    if (!mdb) {
        fprintf(stderr, "mdbcheck: not an Access file\n");
        return 1;
    }
    int status = dump(mdb);
    mdb_close(mdb);
    return status;
}
