// The user-data document and its save file "sd.dat" in the writable directory.
//
// The document is opened on first use: "sd.dat" (masked or plain), then its
// backup "sd.dat.bak", then the read-only "sda.dat"; files of the earlier
// format ("savedata.xml", "savedata.dat", "savedata2.dat") are migrated once.
// A save never overwrites "sd.dat" in place: the new file is written and
// synced beside it, the previous save becomes "sd.dat.bak", and the new file
// is renamed over "sd.dat". An "sd.dat" that was read whole but does not
// decode is moved aside ("sd.dat.corrupt", "sd.dat.corrupt.1", ...) so no later
// save destroys it; one that cannot be read at all is left where it is and
// the run plays from memory without saving over it.
#pragma once
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace __userdata {

// The file names joined to the writable directory.
struct Paths {
    std::string directory;
    std::string current;    // "sd.dat"
    std::string fallback;   // "sda.dat", never written
    std::string legacyXml;  // "savedata.xml"
    std::string legacyDat;  // "savedata.dat"
    std::string legacyDat2; // "savedata2.dat"
    std::string backup;     // "sd.dat.bak"
    std::string temporary;  // "sd.dat.tmp"
};

// Joins the file names to the writable directory once.
void init();
[[nodiscard]] const Paths& paths();

// The shared document, opened (with its fallbacks and the migration) on the first call.
std::shared_ptr<pugi::xml_document> openDoc();
// Migrates the files of the earlier format into the current document and "sd.dat".
void openDoc_previuos();
// Writes the document to "sd.dat" (after the snapshots handed earlier); false
// (logged, previous file intact) on failure.
bool saveDoc();
// Hands a snapshot of the document to the save writer (SaveWriter.h), which
// writes "sd.dat" off the frame; false (logged) when this run cannot save.
// A failed write is logged by the writer and leaves the previous file intact.
bool saveDocLater();
// Replaces the document by an empty one; the next save writes it.
void clearDoc();

// Forgets the document and the joined names, so the next use opens the files
// afresh (tests, and a host that moves the writable directory).
void reset();

// The compact text a save writes: no indentation, no line breaks, no declaration.
[[nodiscard]] std::string serialize(const pugi::xml_document& doc);

} // namespace __userdata
