/*
 * Pure arithmetic over the engine's byte counts; the only shared state is the pair of counters
 * that SpeedTick updates through its references.
 */
#include "DownloadStats.h"

unsigned SpeedTick(unsigned& nTicks, unsigned& nBytes)
{
    ++nTicks;
    // For example, nBytes 20480 on tick 2 gives 20 KB / 2 = 10 KB per second.
    const unsigned nSpeed = (nBytes >> 10) / nTicks;
    if (nTicks >= 10) {
        nTicks = 1;
        // Restarts the average as one tick at the current speed: 10 KB per second leaves nBytes at
        // 10240 and nTicks at 1.
        nBytes = nSpeed << 10;
    }
    return nSpeed;
}

unsigned TimeLeftMs(unsigned nDone, unsigned nTotal, unsigned nSpeed)
{
    if (nSpeed == 0 || nDone >= nTotal)
        return 0;
    return (nTotal - nDone) / nSpeed;
}

double PercentDone(unsigned nDone, unsigned nTotal)
{
    if (nTotal == 0)
        return 100.0;
    return ShownPercent(nDone * 100.0 / nTotal);
}

double ShownPercent(double fPercent)
{
    return fPercent > 100.0 ? 100.0 : fPercent;
}

int ProgressBarPos(unsigned nDone, unsigned nTotal)
{
    if (nTotal == 0)
        return 100;
    const unsigned long long nPos = static_cast<unsigned long long>(nDone) * 100u / nTotal;
    return nPos > 100u ? 100 : static_cast<int>(nPos);
}
