/*
 * Builds the identity request and parses a reply, checking its length, universal header, sub-ids
 * and manufacturer id before taking its mode and version bytes.
 */
#include "device/IdentityReply.h"

#include "preset/SysExEncode.h"

namespace {

// Universal Non-Real-Time (7E), device id (any), General Information (06), Identity Reply (02).
constexpr unsigned char kUniversalNonRealTime = 0x7E;
constexpr int kSubIdBytes = 2; // data bytes 2 and 3
constexpr unsigned char kSubIds[kSubIdBytes] = {0x06, 0x02};
constexpr int kSubIdAt = 2;
constexpr int kManufacturerAt = 4;
constexpr int kModeAt = 8;
constexpr int kVersionAt = 14;

}

QByteArray IdentityReply::request()
{
    return QByteArray::fromHex("F07E7F0601F7");
}

std::optional<IdentityReply> IdentityReply::read(const unsigned char *data, int size)
{
    if (size != dataBytes || data[0] != kUniversalNonRealTime)
        return std::nullopt;
    if (!std::equal(kSubIds, kSubIds + kSubIdBytes, data + kSubIdAt))
        return std::nullopt;
    const QByteArray manufacturer = SysExEncode::manufacturerId();
    // Only as many bytes as the manufacturer id holds are compared, starting at data byte 4.
    if (QByteArray(reinterpret_cast<const char *>(data + kManufacturerAt), manufacturer.size()) != manufacturer)
        return std::nullopt;

    IdentityReply reply;
    reply.mode = data[kModeAt];
    // The three version bytes are joined as decimal numbers: bytes 1, 4 and 2 give "1.4.2".
    reply.version = QString("%1.%2.%3").arg(data[kVersionAt]).arg(data[kVersionAt + 1]).arg(data[kVersionAt + 2]);
    return reply;
}
