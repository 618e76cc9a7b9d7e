#pragma once

#include <QByteArray>
#include <QString>

// A block of bytes that goes to the controller unchanged as SysEx: it must be one or more
// complete messages (F0, 7-bit data bytes, F7) back to back, and nothing else, or the port
// layer would send bytes the controller does not read as they stand in the file.
class SysExBlock
{
public:
    // What stops the block from going out whole as SysEx messages, in words for the musician,
    // or an empty text; counts the messages into messages when given.
    static QString problem(const QByteArray &block, int *messages = nullptr);
    static bool isWhole(const QByteArray &block) { return problem(block).isEmpty(); }
};
