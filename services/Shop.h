// The item shop and the bank. Until they exist their buttons are hidden and
// nothing opens; the shop installs itself here, a null install puts the
// do-nothing default back.
#pragma once

class Shop {
public:
    virtual ~Shop() = default;
    [[nodiscard]] virtual bool isAvailable() const { return false; }
    virtual void openItemShop() {}
    virtual void openBank() {}

    [[nodiscard]] static Shop& get();
    static void install(Shop* shop);
};
