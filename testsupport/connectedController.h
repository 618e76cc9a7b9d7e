#pragma once

#include "simulatedController.h"

#include <memory>

// A simulated N-Plank as Linux lists one on a USB cable, running the firmware this editor
// expects, plugged in: what a musician who is up to date connects.
inline std::unique_ptr<SimulatedController> plugInCurrentController()
{
    SimulatedController::Options options;
    options.layout = SimulatedController::Layout::UsbCable;
    options.version = {1, 0, 0};
    auto controller = std::make_unique<SimulatedController>(options);
    controller->plugIn();
    return controller;
}
