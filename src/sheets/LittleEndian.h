#pragma once
#include <QtEndian>

#include <cstdint>

// Numbers as old binary workbooks store them, least significant byte first, read from bytes already checked to be
// there.
namespace Sheets::LittleEndian {
inline uint16_t u16(const unsigned char* p) {
    return qFromLittleEndian<quint16>(p);
}
inline uint32_t u32(const unsigned char* p) {
    return qFromLittleEndian<quint32>(p);
}
inline uint64_t u64(const unsigned char* p) {
    return qFromLittleEndian<quint64>(p);
}
} // namespace Sheets::LittleEndian
