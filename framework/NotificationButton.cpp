/*
 * Finds the mark and the count label by node paths from the parameters each time a count is set,
 * so nothing is cached, and a path that leads nowhere is skipped. The format text never reaches
 * snprintf directly: formatCount scans it and rebuilds one checked integer conversion.
 */
#include "framework/NotificationButton.h"

#include "engine/nodes/Label.h"

#include <cstdio>

namespace {

// Wider than any badge needs; keeps "%999999999d" from asking for a huge buffer.
constexpr int kMaxWidth = 32;

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '0'; }

} // namespace

bool NotificationButton::init()
{
    return kxMenuItem::init();
}

void NotificationButton::setNotificationVisible(bool visible)
{
    if (engine::Node* mark = getChildByPath(getParamCollection().get("path_to_notification")))
        mark->setVisible(visible);
}

void NotificationButton::setCount(int n)
{
    setNotificationVisible(n > 0);
    auto* label = dynamic_cast<engine::Label*>(getChildByPath(getParamCollection().get("path_to_notification_count")));
    if (!label)
        return;
    std::string format = getParamCollection().get("notification_format");
    label->setString(format.empty() ? std::to_string(n) : formatCount(format, n));
}

std::string NotificationButton::formatCount(std::string_view format, int n)
{
    std::string out;
    bool used = false;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // A conversion of our own making: only flags, a width and d or i.
        size_t j = i + 1;
        std::string spec = "%";
        while (j < format.size() && isFlag(format[j]))
            spec += format[j++];
        int width = 0;
        // Stops as soon as the width passes 32, so a long run of digits cannot overflow: "%999d"
        // stops at 99 and is rejected below.
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width <= kMaxWidth)
            width = width * 10 + (format[j++] - '0');
        bool integer = j < format.size() && (format[j] == 'd' || format[j] == 'i');
        // Only the percent sign is copied; the scan resumes right after it, so the rest appears as
        // text. With n = 3, "%d/%d" gives "3/%d".
        if (used || !integer || width > kMaxWidth) {
            out += c;
            ++i;
            continue;
        }
        if (width > 0)
            spec += std::to_string(width);
        spec += 'd';
        // A width of at most 32 and an int of at most 11 characters both fit, with room for the
        // terminator.
        char buffer[kMaxWidth + 16];
        std::snprintf(buffer, sizeof buffer, spec.c_str(), n);
        out += buffer;
        used = true;
        i = j + 1;
    }
    return out;
}
