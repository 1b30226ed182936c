#pragma once
// The home of Debian's real Arduino builder in runs that tests and benchmarks make: its
// preferences (no update check, a sketchbook of the test's own) in the test's home. The builder
// builds with the stock core of the Arduino folder, as a user's does.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

inline const std::string ArduinoFolder = "/usr/share/arduino";

// Makes Sketchbook, and the builder's preferences (no update check, this sketchbook) in $HOME.
//
// Java takes the home folder from the user's entry in the password file, not from $HOME: without
// more, every builder that a test starts shares the user's real ~/.arduino15 and ~/Arduino.
// On a fresh machine the builders of tests that run at once then race to make that folder, and
// the loser ends at once ("Arduino cannot run because it could not create a folder to store your
// settings.": it looks whether the folder is there, another makes it, its own mkdir fails). So
// the builders this process starts get $HOME as Java's home and $TMPDIR as its temporary
// folder, through JAVA_TOOL_OPTIONS, which every Java program reads.
inline void MakeBuilderHome(const std::string& Sketchbook) {
    std::filesystem::create_directories(Sketchbook);
    const char* Home = std::getenv("HOME");
    if (!Home) throw std::runtime_error("no HOME");
    const char* Temp = std::getenv("TMPDIR");
    std::string Options = std::string("-Duser.home=") + Home;
    if (Temp && *Temp) Options += std::string(" -Djava.io.tmpdir=") + Temp;
    // The options are split at blanks.
    if (Options.find_first_of("\t\n'\"\\", 0) != std::string::npos ||
        std::count(Options.begin(), Options.end(), ' ') != (Temp && *Temp ? 1 : 0))
        throw std::runtime_error("a home or temporary folder with blanks in its name: " + Options);
    setenv("JAVA_TOOL_OPTIONS", Options.c_str(), 1);
    std::filesystem::create_directories(std::string(Home) + "/.arduino15");
    std::ofstream Out(std::string(Home) + "/.arduino15/preferences.txt", std::ios::binary | std::ios::trunc);
    Out << "update.check=false\nsketchbook.path=" + Sketchbook + "\n";
    if (!Out) throw std::runtime_error("cannot write the builder's preferences");
}

// Only the loopback in this process's network namespace: the builder must not see a way off
// this machine.
inline bool InPrivateNetwork() {
    std::ifstream Devices("/proc/self/net/dev");
    std::string Line;
    int Count = 0;
    while (std::getline(Devices, Line)) {
        const size_t Colon = Line.find(':');
        if (Colon == std::string::npos) continue;
        const size_t First = Line.find_first_not_of(' ');
        if (Line.substr(First, Colon - First) != "lo") return false;
        ++Count;
    }
    return Count == 1;
}
