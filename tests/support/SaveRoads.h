#pragma once
// The one table of the roads that save a whole file, by the writer's rule: a file its user may
// write is written though its folder takes no new file, in place, its mode and identity kept; a
// file its user may not write is refused in the road's own words and left as it was. Neither
// leaves a temporary file. Run it inside InChildWithoutFileOverride (support/FileRights.h).

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/gui/Questions.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

struct TSaveRoad {
    const char* Name;
    // The file the road writes: one of its own in Folder, or one the road names itself.
    std::function<String(const std::string& Folder)> File;
    // What the file holds before, and a piece of what the road writes.
    std::string Old;
    std::string Written;
    // Saves File as the program does; Script answers what it asks before its refusal.
    std::function<void(const String& File, TQuestionScript& Script)> Save;
    // The road's own words for a file its user may not write.
    std::function<std::string(const std::string& File)> Refusal;
};

inline std::function<String(const std::string&)> InFolder(const char* Name) {
    return [Name](const std::string& Folder) { return Utf8ToString(Folder + "/" + Name); };
}

// The writer's words for a file its user may not write, as raised ("Cannot create file ...")
// and as the application's box tells them (with a full stop).
inline std::string CannotCreate(const std::string& File, const std::string& Tail) {
    return "Cannot create file \"" + File + "\". " + std::strerror(EACCES) + Tail;
}
inline std::string RefusedFile(const std::string& File) {
    return CannotCreate(File, ": no right to write the file");
}
inline std::string RefusedFileTold(const std::string& File) {
    return RefusedFile(File) + ".";
}

// Each road over {a file its user may write in a folder that takes no new file, a read-only file
// in a folder that does}. What a road says is what it raises and every question it asks that its
// script did not answer first.
inline void CheckSaveRoads(const std::vector<TSaveRoad>& Roads) {
    for (const bool ReadOnly : {false, true})
        for (const TSaveRoad& Road : Roads) {
            SCOPED_TRACE(std::string(Road.Name) + (ReadOnly ? ", read-only file" : ", closed folder"));
            TTempFolder Own;
            const String File = Road.File(Own.Path());
            const std::string Path = StringToUtf8(File), Folder = StringToUtf8(ExtractFileDir(File));
            WriteBytes(Path, Road.Old);
            ASSERT_EQ(::chmod(Path.c_str(), ReadOnly ? 0444 : 0666), 0);
            const std::vector<std::string> Names = ListFolder(Folder);
            struct stat Before {
            }, FolderWas{};
            ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
            ASSERT_EQ(::stat(Folder.c_str(), &FolderWas), 0);
            if (!ReadOnly) {
                ASSERT_EQ(::chmod(Folder.c_str(), 0555), 0);
            }
            std::vector<std::string> Said;
            {
                TQuestionScript Script;
                Script.SetHandler(
                    [&](const TQuestion& Q, TAnswer&) { Said.push_back(StringToUtf8(Q.Text)); });
                try {
                    Road.Save(File, Script);
                } catch (const Exception& E) {
                    Said.push_back(StringToUtf8(E.Message()));
                }
            }
            ASSERT_EQ(::chmod(Folder.c_str(), FolderWas.st_mode & 07777), 0);
            EXPECT_EQ(ListFolder(Folder), Names); // no temporary file stays
            struct stat After {};
            ASSERT_EQ(::stat(Path.c_str(), &After), 0);
            EXPECT_EQ(After.st_ino, Before.st_ino);
            EXPECT_EQ(After.st_mode, Before.st_mode);
            const std::string Now = ReadBytes(Path);
            if (ReadOnly) {
                EXPECT_EQ(Said, std::vector<std::string>{Road.Refusal(Path)});
                EXPECT_EQ(Now, Road.Old);
            } else {
                EXPECT_EQ(Said, std::vector<std::string>{});
                EXPECT_NE(Now.find(Road.Written), std::string::npos) << Now;
            }
            ::unlink(Path.c_str());
        }
}
