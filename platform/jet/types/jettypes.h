// Jet's column types: the codes a table definition stores, and how the writer stores each type it
// takes. Header only, so that the reader side and pipe-db share the codes without linking the
// writer. libmdb has its own names for most of them (MDB_BOOL, ...); code talking to libmdb may
// keep those, nothing else spells the numbers.
#pragma once

namespace jet {

enum TypeCode : unsigned char {
    TypeBoolean = 0x01,
    TypeByte = 0x02,
    TypeInteger = 0x03,
    TypeLong = 0x04,
    TypeCurrency = 0x05,
    TypeSingle = 0x06,
    TypeDouble = 0x07,
    TypeDate = 0x08,
    TypeBinary = 0x09,
    TypeText = 0x0A,
    TypeOle = 0x0B,
    TypeMemo = 0x0C,
    TypeReplicationId = 0x0F, // a GUID
    TypeDecimal = 0x10,
    TypeComplex = 0x12,          // Access 2007: attachment or multi-valued
    TypeLargeNumber = 0x13,      // Access 2016: 64-bit integer; libmdb 1.0 has no name for it
    TypeDateTimeExtended = 0x14, // Access 2019
};

// The types the writer takes.
enum class ColumnType { Text, Memo, Double, Single, Long, Integer, Byte, Currency, Date, Boolean };

// How the writer stores each of them: its code, whether it lives in the row's fixed part, and its
// bytes there. Text takes its length from the column; Yes/No is fixed with no bytes, its value
// being its bit in the null mask.
struct TypeLayout {
    ColumnType type;
    TypeCode code;
    bool fixed;
    int fixedLength;
};
inline constexpr TypeLayout typeLayouts[] = {
    {ColumnType::Text, TypeText, false, 0},        {ColumnType::Memo, TypeMemo, false, 0},
    {ColumnType::Boolean, TypeBoolean, true, 0},   {ColumnType::Byte, TypeByte, true, 1},
    {ColumnType::Integer, TypeInteger, true, 2},   {ColumnType::Long, TypeLong, true, 4},
    {ColumnType::Currency, TypeCurrency, true, 8}, {ColumnType::Single, TypeSingle, true, 4},
    {ColumnType::Double, TypeDouble, true, 8},     {ColumnType::Date, TypeDate, true, 8},
};

constexpr const TypeLayout &layoutOf(ColumnType type)
{
    for (const TypeLayout &layout : typeLayouts)
        if (layout.type == type)
            return layout;
    return typeLayouts[0]; // not reached: every ColumnType has its row
}

// The writer's type for a stored code, or null for a code it does not write.
constexpr const TypeLayout *layoutOfCode(int code)
{
    for (const TypeLayout &layout : typeLayouts)
        if (layout.code == code)
            return &layout;
    return nullptr;
}

} // namespace jet
