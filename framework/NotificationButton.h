// A menu item with a badge: a mark shown while there is something to see and
// a count label. Its node file names both by node paths from the button in
// the parameters "path_to_notification" and "path_to_notification_count", and
// may give "notification_format" for the count ("%d new", say).
#pragma once
#include "framework/kxMenuItem.h"

#include <string>
#include <string_view>

class NotificationButton : public kxMenuItem {
public:
    static engine::IntrusivePtr<NotificationButton> create() { return engine::create<NotificationButton>(); }

    bool init() override;
    // The mark is shown exactly when n > 0; the count label shows n.
    void setCount(int n);
    void setNotificationVisible(bool visible);

    // The format is content: at most one integer placeholder ("%d", "%i",
    // with flags and a width) takes n, "%%" is a percent sign, and anything
    // else, other placeholders included, is shown as written.
    [[nodiscard]] static std::string formatCount(std::string_view format, int n);
};
