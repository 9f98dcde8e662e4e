// The update log, TOVRIN.LOG: one line per event of every run, for support to ask for.
//
// Until the installed system's folder is known the log lives in the temporary folder; from then on
// in the system's folder. Lines are Shift-JIS bytes as given, each starting with the local date
// and time ("YYYY-MM-DD HH:MM:SS ") and ending in CR LF. A run starts with a line whose event text
// begins with kRunMarker. Before a run's first line goes into a file, the oldest runs are dropped
// whole from the file's start until it fits its limit with room to spare.
//
// Nothing here ever fails the update: a log that cannot be written is skipped silently (no message,
// no exception), and the next line is tried again.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class UpdateLog {
public:
    // The event text that starts every run's first line.
    static const char kRunMarker[];
    // The log's file name, in either folder.
    static const char kFileName[];

    // limitBytes: the size a log is kept under. tempFolder: where the log lives before UseFolder
    // (with or without a final backslash); empty for the user's temporary folder (GetTempPathA).
    explicit UpdateLog(size_t limitBytes = 1 << 20, const std::string& tempFolder = std::string());

    // Starts a run: its first line (kRunMarker, a space, text), in the temporary folder's log,
    // whatever folder the run before used.
    void BeginRun(const std::string& text);
    // From now on the log is folder + "TOVRIN.LOG" (a backslash is put after folder when it has
    // none). The lines of this run written so far are appended there too, once, so that the
    // system's log holds the whole run; when that fails (the folder refuses new files), the log
    // stays in the temporary folder.
    void UseFolder(const std::string& folder);
    // One event line. Line breaks inside text become " / ": the line stays one line.
    void Event(const std::string& text);
    // The file that lines go to now.
    const std::string& Path() const { return path_; }

    // Every log of this process goes to this file (its folder made when it is missing) instead of
    // the temporary folder's and the system's: /LOG= of an unattended update. A file whose folder
    // cannot be made leaves the usual places; an empty path puts them back.
    static void UseFileForAll(const std::string& path);

    // The text as it is written on one line: every run of CR and LF bytes becomes " / ", walked
    // by whole Shift-JIS characters; trailing line breaks are dropped.
    static std::string OneLine(const std::string& text);

private:
    std::string Stamped(const std::string& text) const;
    // Appends bytes to path_ after dropping old runs when this is the run's first write there.
    // False when they could not be written.
    bool Write(const std::string& bytes, bool firstOfRun);

    size_t limit_;
    std::string tempPath_;   // the log before UseFolder
    std::string path_;
    std::vector<std::string> runLines_;   // this run's lines so far, line ends included
};
