#pragma once
// Simulated quote servers on loopback, each answering after its own delay.

#include <memory>
#include <string>
#include <vector>

#include "tools/simbroker/QuoteListener.h"

struct SimulatedServers {
    // Starts one server per delay (milliseconds); `started` is false with `error` when one cannot.
    explicit SimulatedServers(const std::vector<int>& delaysMs) {
        for (const int delay : delaysMs) {
            auto server = std::make_unique<simbroker::QuoteListener>();
            simbroker::QuoteListener::Options options;
            options.faults.delayMs = delay;
            if (!server->start(options, error)) {
                started = false;
                return;
            }
            ports.push_back(server->port());
            servers.push_back(std::move(server));
        }
    }
    std::vector<std::unique_ptr<simbroker::QuoteListener>> servers;
    std::vector<std::uint16_t> ports;
    std::string error;
    bool started = true;
};
