#pragma once

#include <atomic>
#include <cstdint>

// How far one block sent through the port layer has got. Shared by the sender, which counts the
// bytes as it hands them to the port, and whoever waits for the block, on any thread.
struct Delivery
{
    explicit Delivery(int64_t size) : size(size) {}

    const int64_t size;
    std::atomic<int64_t> handed {0};      // bytes handed to the port so far
    std::atomic<bool> abandoned {false};  // the port closed before the last byte was handed over
};
