// The player's learned upgrades, kept in "model.xml" in the writable
// directory. A save replaces the file atomically and keeps the previous one as
// "model.xml.bak"; a file that does not parse is kept aside, never saved over.
#pragma once
#include "framework/base/Singlton.h"
#include "progress/model/Model.h"

#include <string>
#include <string_view>

// Reads a model file's bytes into model; false with the fault when they are
// not a model (not XML, or no "Model" first element).
bool decodeModel(std::string_view bytes, tz::Model& model, std::string& fault);

class ModelStorage : public tz::Model, public Singlton<ModelStorage> {
public:
    static constexpr const char* kFile = "model.xml";

    // Loads the file, after the static data.
    void onCreate() override;

    // Reads the file afresh as a launch does: "model.xml", then its backup,
    // then the static data with nothing learned. Units the data gained since
    // the file was written are added and saved.
    void load();
    // Every unit of the static data with nothing learned, then saved.
    void initialize();
    // False (logged) when the file could not be written or this run must not
    // write it, because the file exists but could not be read.
    bool save();
    // The same off the frame: a snapshot handed to the save writer
    // (SaveWriter.h); false only when this run must not write the file.
    bool saveLater();
    [[nodiscard]] std::string getSerializedString() const;

    [[nodiscard]] std::string path() const;
    [[nodiscard]] std::string backupPath() const;
    [[nodiscard]] bool saving() const { return !m_readOnly; }

    // The singleton is never released.
    void retain() override {}
    void release() override {}

protected:
    friend class Singlton<ModelStorage>;
    ModelStorage() = default;

private:
    enum class Read { Loaded, Missing, Undecodable, Unreadable };
    Read readFile(const std::string& file);
    void keepAside(const std::string& file);

    bool m_readOnly = false;
    std::string m_fault;
};
