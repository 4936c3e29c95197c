// The static upgrade data, read once from "ini/data.xml" and the unit and
// upgrade files it lists.
#pragma once
#include "framework/base/Singlton.h"
#include "progress/model/Data.h"

#include <string>
#include <string_view>

class DataStorage : public tz::Data, public Singlton<DataStorage> {
public:
    static constexpr const char* kFile = "ini/data.xml";

    // Loads kFile.
    void onCreate() override;

    // Replaces what is held by the data listed in the file (tests load their own).
    void load(std::string_view path = kFile);
    [[nodiscard]] bool loaded() const { return m_loaded; }

    // After loading, an unknown name is logged and answers none.
    template <class T>
    [[nodiscard]] IntrusivePtr<T> get(const std::string& name);

    // Lookups that neither log nor create.
    [[nodiscard]] IntrusivePtr<tz::DataUnit> findUnit(const std::string& name) const;
    [[nodiscard]] IntrusivePtr<tz::DataUpgrade> findUpgrade(const std::string& name) const;
    // The upgrade a unit's list names: while loading, an entry the later
    // upgrades pass fills; afterwards the loaded one or none.
    [[nodiscard]] IntrusivePtr<tz::DataUpgrade> referUpgrade(const std::string& name);

    // Data storages are reference counted only as data; the singleton is never released.
    void retain() override {}
    void release() override {}

protected:
    friend class Singlton<DataStorage>;
    DataStorage();

private:
    void loadUnits(const pugi::xml_node& list, std::string_view path);
    void loadUpgrades(const pugi::xml_node& list, std::string_view path);
    void dropUnfilledUpgrades();

    bool m_loaded = false;
};

template <>
IntrusivePtr<tz::DataUnit> DataStorage::get<tz::DataUnit>(const std::string& name);
template <>
IntrusivePtr<tz::DataUpgrade> DataStorage::get<tz::DataUpgrade>(const std::string& name);

// The storage that names in the data are resolved against while it loads.
void set_data_storage(DataStorage* storage);
[[nodiscard]] DataStorage* get_data_storage();
