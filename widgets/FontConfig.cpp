// Qt reads the same configuration through the same library; whichever comes first does the work.
#include "widgets/FontConfig.h"

#include <fontconfig/fontconfig.h>
#include <sched.h>

namespace look {

namespace {

/// Keeps the calling thread off `cpu`, where the scheduler likes to put a new thread beside its
/// parent: there the two would take turns, and the display connection would wait for the fonts.
void StayOff(int cpu) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (cpu < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    if (CPU_COUNT(&allowed) < 2 || !CPU_ISSET(cpu, &allowed)) return;
    CPU_CLR(cpu, &allowed);
    sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace

FontConfigReader::FontConfigReader()
    : m_thread([interfaceCpu = sched_getcpu()] {
          StayOff(interfaceCpu);
          FcInit();
      }) {}

FontConfigReader::~FontConfigReader() {
    Ready();
}

void FontConfigReader::Ready() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace look
