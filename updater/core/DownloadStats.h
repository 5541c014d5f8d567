// Arithmetic of the download pane's statistics, apart from its window: the speed averaged over up
// to ten one-second ticks, time left, percent and progress-bar position. Byte counts are the
// engine's unsigned 32-bit totals; products are taken in 64 bits.
#pragma once

// One statistics tick. nTicks counts ticks (it lives as long as the process); nBytes holds the
// bytes received since the window began. Answers the speed in KB per second. After the tenth tick
// the window restarts: the average counts as the first second of the next one.
unsigned SpeedTick(unsigned& nTicks, unsigned& nBytes);

// Milliseconds left at nSpeed KB per second (bytes / KB-per-second read as milliseconds); 0 when
// everything is done (or more than the total was reported). Only meaningful when nSpeed != 0.
unsigned TimeLeftMs(unsigned nDone, unsigned nTotal, unsigned nSpeed);

// Percent done as a double; 100 when the total is 0, and at most 100 when an engine reports more
// done than total.
double PercentDone(unsigned nDone, unsigned nTotal);

// A percent as the panes show it: at most 100, whatever the engine reported.
double ShownPercent(double fPercent);

// Progress-bar position 0..100; 100 when the total is 0.
int ProgressBarPos(unsigned nDone, unsigned nTotal);
