#include "accessfile.h"
#include "valuetext.h"

// libmdb 1.0's header includes glib inside its extern "C" block; glib must come first.
#include <glib.h>
#include <mdbtools.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

MdbHandle *handle(void *p) { return static_cast<MdbHandle *>(p); }

// libmdb takes its text decoding and its search path from the environment. None of that may
// change what the program reads, so clear it before every open.
void neutraliseEnvironment()
{
    unsetenv("MDBICONV");
    unsetenv("MDBPATH");
    unsetenv("MDB_JET3_CHARSET");
    unsetenv("MDBOPTS");
}

// Japanese Access 97 files store text in code page 932. libmdb maps that code page to glibc's
// "SHIFT-JIS", which reads the backslash as a yen sign, the wave dash as U+301C and loses the NEC
// row-13 characters; "CP932" is what Windows wrote.
void useWindowsCodePage(MdbHandle *mdb)
{
    if (mdb->f->jet_version != MDB_VER_JET3 || mdb->f->code_page != 932)
        return;
    mdb_iconv_close(mdb);
    setenv("MDB_JET3_CHARSET", "CP932", 1);
    mdb_iconv_init(mdb);
    unsetenv("MDB_JET3_CHARSET");
}

// Where libmdb found the current value of a column. On a damaged row it can point outside the
// page (a 16-bit offset taken as negative); libmdb then formats whatever memory lies there, and
// that text must never reach a cell as a stored value.
bool valueInPage(const MdbHandle *mdb, const MdbColumn *col)
{
    const int start = col->cur_value_start;
    const int len = col->cur_value_len;
    const std::size_t page = std::min<std::size_t>(std::size_t(mdb->fmt->pg_size), sizeof mdb->pg_buf);
    return start >= 0 && len >= 0 && std::size_t(start) + std::size_t(len) <= page;
}

QString cellText(MdbHandle *mdb, const MdbColumn *col, const char *bound)
{
    const int start = col->cur_value_start;
    const int len = col->cur_value_len;
    const unsigned char *pg = mdb->pg_buf;
    const bool inPage = valueInPage(mdb, col);

    switch (col->col_type) {
    case MDB_BOOL:
        // A yes/no value lives in the null mask and is never NULL.
        return valuetext::fromBool(std::strcmp(bound, "0") != 0 && bound[0] != '\0');
    case MDB_DOUBLE:
        if (len == 0)
            return {};
        if (len == 8 && inPage)
            return valuetext::fromDouble(mdb_get_double(const_cast<unsigned char *>(pg), start));
        return QString::fromUtf8(bound);
    case MDB_FLOAT:
        if (len == 0)
            return {};
        if (len == 4 && inPage)
            return valuetext::fromSingle(mdb_get_single(const_cast<unsigned char *>(pg), start));
        return QString::fromUtf8(bound);
    case MDB_DATETIME:
        if (len == 0)
            return {};
        if (len == 8 && inPage)
            return valuetext::fromDate(mdb_get_double(const_cast<unsigned char *>(pg), start));
        return QString::fromUtf8(bound);
    case MDB_MONEY:
        if (len == 0)
            return {};
        if (len == 8 && inPage) {
            std::int64_t v;
            std::memcpy(&v, pg + start, 8); // little-endian on every platform we build for
            return valuetext::fromCurrency(v);
        }
        return QString::fromUtf8(bound);
    case MDB_OLE:
    case MDB_BINARY:
        return {}; // pictures and raw bytes have no text
    default: // whole numbers, text, memo: libmdb's text is the stored value
        return len == 0 ? QString() : QString::fromUtf8(bound);
    }
}

// Access writes whole pages: 2 KiB in Jet 3, 4 KiB from Jet 4 on (the version byte at 0x14).
// libmdb reads the bytes missing from a file cut short as zeros, so tables vanish or lose rows
// without a word, and on Jet 3 reading the catalogue can loop for ever.
bool endsInsidePage(const QByteArray &head, qint64 size)
{
    if (head.size() <= 0x14)
        return false; // too short to be anything; libmdb refuses it
    const qint64 page = head[0x14] == 0 ? 2048 : 4096;
    return size % page != 0;
}

// A file cut at a page boundary can still have lost part of its catalogue, and libmdb then lists
// fewer tables (or none) without complaint. The catalogue lists itself in every Access file, and
// its row count tells whether all of its rows were read.
bool catalogueCutShort(const AccessFile &file)
{
    TableData scratch;
    return file.readTable(QStringLiteral("MSysObjects"), &scratch) != ReadError::None;
}

} // namespace

ReadError checkDatabasePath(const QByteArray &native)
{
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return errno == EACCES ? ReadError::NotReadable : ReadError::FileNotFound;
    if (S_ISDIR(st.st_mode))
        return ReadError::IsDirectory;
    // A FIFO or a device would block the open itself, and is no database either way.
    if (!S_ISREG(st.st_mode))
        return ReadError::NotDatabase;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadError::FileNotFound : ReadError::NotReadable;
    ::close(fd);
    return ReadError::None;
}

AccessFile::~AccessFile()
{
    mdb_close(handle(m_mdb));
}

std::unique_ptr<AccessFile> AccessFile::adopt(void *h, ReadError *error)
{
    MdbHandle *mdb = handle(h);
    if (!mdb) {
        *error = ReadError::NotDatabase;
        return nullptr;
    }
    std::unique_ptr<AccessFile> file(new AccessFile(mdb));
    if (mdb->f->jet_version != MDB_VER_JET3 && mdb->f->jet_version != MDB_VER_JET4) {
        *error = ReadError::NotDatabase; // Access 2007+ formats are not what the tables come in
        return nullptr;
    }
    useWindowsCodePage(mdb);
    if (!mdb_read_catalog(mdb, MDB_TABLE) || catalogueCutShort(*file)) {
        *error = ReadError::NotDatabase;
        return nullptr;
    }
    *error = ReadError::None;
    return file;
}

std::unique_ptr<AccessFile> AccessFile::open(const QByteArray &native, ReadError *error)
{
    const ReadError pathError = checkDatabasePath(native);
    if (pathError != ReadError::None) {
        *error = pathError;
        return nullptr;
    }
    // Opened by bytes: QFile would need the name as text, which not every name survives.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        QFile in;
        const bool cut = in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                         && endsInsidePage(in.read(0x15), in.size());
        if (!in.isOpen())
            ::close(fd);
        if (cut) {
            *error = ReadError::NotDatabase;
            return nullptr;
        }
    }
    neutraliseEnvironment();
    return adopt(mdb_open(native.constData(), MDB_NOFLAGS), error);
}

std::unique_ptr<AccessFile> AccessFile::open(const QString &path, ReadError *error)
{
    return open(QFile::encodeName(path), error);
}

std::unique_ptr<AccessFile> AccessFile::openBuffer(void *data, std::size_t size, ReadError *error)
{
    if (endsInsidePage(QByteArray::fromRawData(static_cast<const char *>(data), qsizetype(std::min<std::size_t>(size, 0x15))),
                       qint64(size))) {
        *error = ReadError::NotDatabase;
        return nullptr;
    }
    neutraliseEnvironment();
    return adopt(mdb_open_buffer(data, size, MDB_NOFLAGS), error);
}

int AccessFile::jetVersion() const
{
    return handle(m_mdb)->f->jet_version == MDB_VER_JET3 ? 3 : 4;
}

int AccessFile::codePage() const
{
    return handle(m_mdb)->f->code_page;
}

QStringList AccessFile::tableNames() const
{
    MdbHandle *mdb = handle(m_mdb);
    QStringList names;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

ReadError AccessFile::readTable(const QString &name, TableData *out) const
{
    MdbHandle *mdb = handle(m_mdb);
    const QByteArray wanted = name.toUtf8();
    MdbCatalogEntry *entry = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog && !entry; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && wanted == e->object_name)
            entry = e;
    }
    if (!entry)
        return ReadError::TableMissing;

    MdbTableDef *table = mdb_read_table(entry);
    if (!table)
        return ReadError::TableDamaged;
    // libmdb 1.0 accepts a table whose page usage map is missing or too short to hold its start
    // page, then reads through a null or short buffer on the first fetch (fixed in 1.0.1). The
    // reader process would survive that, but pipe-db reads in this process.
    const bool usageMapUsable = table->usage_map && table->map_sz > 0
                                && (table->usage_map[0] != 0 || table->map_sz >= 5);
    if (!usageMapUsable || !mdb_read_columns(table)) {
        mdb_free_tabledef(table);
        return ReadError::TableDamaged;
    }

    *out = TableData();
    const unsigned ncols = table->num_cols;
    std::vector<std::vector<char>> buffers(ncols, std::vector<char>(mdb->bind_size + 1, '\0'));
    std::vector<int> lengths(ncols, 0);
    for (unsigned c = 0; c < ncols; ++c) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
        out->columns << QString::fromUtf8(col->name);
        mdb_bind_column(table, int(c) + 1, buffers[c].data(), &lengths[c]);
    }

    mdb_rewind_table(table);
    bool valueOutsidePage = false;
    while (!valueOutsidePage && mdb_fetch_row(table)) {
        QStringList row;
        row.reserve(int(ncols));
        for (unsigned c = 0; c < ncols && !valueOutsidePage; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
            valueOutsidePage = col->cur_value_len > 0 && !valueInPage(mdb, col);
            row << cellText(mdb, col, buffers[c].data());
        }
        out->rows << row;
    }
    // Fewer rows than the table definition counts means pages are missing: a cut-short file
    // would otherwise show some sizes silently absent.
    const bool shortOfRows = unsigned(out->rows.size()) < table->num_rows;
    mdb_free_tabledef(table);
    if (shortOfRows || valueOutsidePage) {
        *out = TableData();
        return ReadError::TableDamaged;
    }
    return ReadError::None;
}

ReadError AccessFile::readColumns(const QString &name, QList<ColumnInfo> *out) const
{
    MdbHandle *mdb = handle(m_mdb);
    const QByteArray wanted = name.toUtf8();
    out->clear();
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || wanted != entry->object_name)
            continue;
        MdbTableDef *table = mdb_read_table(entry);
        if (!table || !mdb_read_columns(table)) {
            if (table)
                mdb_free_tabledef(table);
            return ReadError::TableDamaged;
        }
        for (unsigned c = 0; c < table->num_cols; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
            *out << ColumnInfo{QString::fromUtf8(col->name), col->col_type, col->col_size};
        }
        mdb_free_tabledef(table);
        return ReadError::None;
    }
    return ReadError::TableMissing;
}
