// The system's font configuration, read on a second core while Qt connects to the display.
#pragma once

#include <thread>

namespace look {

/// Reading the font configuration is the largest single cost of a start, about 8 ms here
/// (dozens of XML files and the font caches), and Qt pays it only when the first text is
/// measured, after the display connection is made. Begun before the application object, the
/// reading runs beside that connection; Ready() waits for it, so that it is never done twice.
class FontConfigReader {
public:
    FontConfigReader();
    ~FontConfigReader();
    FontConfigReader(const FontConfigReader&) = delete;
    FontConfigReader& operator=(const FontConfigReader&) = delete;

    /// Returns once the configuration is read: call it before the first window is built.
    void Ready();

private:
    std::thread m_thread;
};

}  // namespace look
