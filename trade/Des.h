#pragma once
// Single DES on one 8-byte block. The trade body cipher chains three of these.

#include <array>
#include <cstdint>

struct DesKeySchedule {
    // Sixteen round keys, each as eight 6-bit groups (one per S-box), in the order of use.
    std::array<std::array<std::uint8_t, 8>, 16> rounds{};
};

enum class DesMode { Encrypt = 0, Decrypt = 1 };

// Builds the round keys of an 8-byte key (parity bits ignored); for Decrypt they run backwards.
void desKeySetup(const std::uint8_t* key8, DesMode mode, DesKeySchedule& schedule);

// One block; in and out may be the same bytes. Byte 0 is the most significant byte of the left half.
void desCryptBlock(const DesKeySchedule& schedule, const std::uint8_t* in8, std::uint8_t* out8);
