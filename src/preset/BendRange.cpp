#include "preset/BendRange.h"

namespace {

struct Limits
{
    int minimum;
    int maximum;
};

// Indexed by semitones. The controller's own values: they follow no single formula (43 at 4 and
// 22 at 8, where 64 - 64 * n / 12 would give 42 and 21).
const Limits kLimits[BendRange::widestSemitones + 1] = {
    {64, 64}, {58, 69}, {53, 74}, {48, 79}, {43, 85}, {37, 90}, {32, 95},
    {27, 100}, {22, 106}, {16, 111}, {11, 116}, {6, 121}, {0, 127},
};

const Limits *limitsFor(int semitones)
{
    return semitones >= 0 && semitones <= BendRange::widestSemitones ? &kLimits[semitones] : nullptr;
}

}

int BendRange::minimumFor(int semitones)
{
    const Limits *limits = limitsFor(semitones);
    return limits ? limits->minimum : 0;
}

int BendRange::maximumFor(int semitones)
{
    const Limits *limits = limitsFor(semitones);
    return limits ? limits->maximum : 0;
}

int BendRange::semitonesFor(int minimum)
{
    for (int semitones = 0; semitones <= widestSemitones; ++semitones)
        if (kLimits[semitones].minimum == minimum)
            return semitones;
    return -1;
}
