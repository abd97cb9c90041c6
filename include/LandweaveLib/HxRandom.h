#pragma once

// A small, reproducible random number source for models: one process-wide linear congruential
// generator (state := state * 214013 + 2531011 modulo 2^32, 1 at start) whose draws are bits 16 to 30
// of the new state. Every function that draws advances the one state. Calls from several threads do
// not corrupt the state but interleave their draws and may lose updates; a reproducible sequence needs
// a single calling thread.

/// One draw, from 0 to 32767.
long Rand();
/// Sets the state to the low 32 bits of `seed`.
void Srand(unsigned long seed);
/// The current state, so that a sequence can be resumed later with `Srand(state)`.
unsigned long Srand();

/// `normrand(0, 1)`.
double RandomNormal();
/// A normal deviate by the inverse of the normal distribution function at a uniform draw; the draws 0
/// and 32767 are skipped, so the result is always finite.
float normrand(float mean, float sd);
/// Normal deviates from the sum of 3, 12, 48 or 108 draws, centred and scaled to a standard deviation
/// of 1 before `sd` and `mean` are applied; they lie within 3, 6, 12 or 18 times `sd` of `mean` and
/// advance the generator by exactly that many draws.
float normrand3(float mean, float sd);
float normrand12(float mean, float sd);
float normrand48(float mean, float sd);
float normrand108(float mean, float sd);
