/*
 * Checks, in one pass, that a byte block is nothing but complete SysEx messages back to back, and
 * names the first byte that breaks this in words for the musician.
 */
#include "device/SysExBlock.h"

namespace {

constexpr unsigned char kSysExStart = 0xF0;
constexpr unsigned char kSysExEnd = 0xF7;

QString hexByte(unsigned char byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

}

QString SysExBlock::problem(const QByteArray &block, int *messages)
{
    const auto *data = reinterpret_cast<const unsigned char *>(block.constData());
    const int size = block.size();
    if (size == 0)
        return QStringLiteral("the file is empty");
    int count = 0;
    for (int at = 0; at < size; ++at) {
        if (data[at] != kSysExStart)
            return QStringLiteral("byte %1 is %2 where a SysEx message must begin with F0").arg(at).arg(hexByte(data[at]));
        const int start = at;
        // Skips the 7-bit data bytes and stops at the first byte of 0x80 or more, or at the end.
        while (++at < size && data[at] < 0x80) {
        }
        if (at == size)
            return QStringLiteral("the SysEx message at byte %1 has no F7 end").arg(start);
        // A status byte other than F7, such as an F0 with no F7 before it, ends the check here.
        if (data[at] != kSysExEnd)
            return QStringLiteral("byte %1 is %2 inside the SysEx message at byte %3").arg(at).arg(hexByte(data[at])).arg(start);
        ++count;
    }
    if (messages)
        *messages = count;
    return QString();
}
