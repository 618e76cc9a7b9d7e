#pragma once

// A bend range in semitones, 0 to 12, as the controller stores it: a lower and an upper 7-bit
// bend limit around the centre 64. A range of 12 semitones spans the whole 0 to 127.
namespace BendRange {

constexpr int widestSemitones = 12;

// The limits for a range; 0 for a range outside 0 to 12.
int minimumFor(int semitones);
int maximumFor(int semitones);
// The range whose lower limit is minimum; -1 when no range has it.
int semitonesFor(int minimum);

}
