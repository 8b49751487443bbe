// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/X11LockKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

class X11LockKeys final : public LockKeySource, private QAbstractNativeEventFilter {
public:
    X11LockKeys(Display* display, int eventBase) : m_display(display), m_eventBase(eventBase) {
        m_caps = XInternAtom(m_display, "Caps Lock", False);
        m_num = XInternAtom(m_display, "Num Lock", False);
        m_scroll = XInternAtom(m_display, "Scroll Lock", False);
        // Adds to what Qt selects for itself; only these bits change.
        XkbSelectEvents(m_display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask,
                        XkbIndicatorStateNotifyMask);
        XFlush(m_display);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11LockKeys() override {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    X11LockKeys(const X11LockKeys&) = delete;
    X11LockKeys& operator=(const X11LockKeys&) = delete;

    std::optional<LockKeyState> Read() override {
        return LockKeyState{IsOn(m_caps), IsOn(m_num), IsOn(m_scroll)};
    }

    void OnChange(std::function<void()> changed) override { m_changed = std::move(changed); }

private:
    bool IsOn(Atom indicator) const {
        Bool on = False;
        if (indicator == None ||
            !XkbGetNamedIndicator(m_display, indicator, nullptr, &on, nullptr, nullptr))
            return false;
        return on != False;
    }

    // Qt handles the event as before; this only learns of it.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (m_changed && type == "xcb_generic_event_t") {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) == m_eventBase)
                m_changed();
        }
        return false;
    }

    Display* m_display;
    int m_eventBase;
    Atom m_caps = None;
    Atom m_num = None;
    Atom m_scroll = None;
    std::function<void()> m_changed;
};

} // namespace

std::unique_ptr<LockKeySource> MakeX11LockKeySource() {
    const auto* x11 = qGuiApp != nullptr
                          ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr)
        return nullptr;
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor))
        return nullptr;
    return std::make_unique<X11LockKeys>(display, eventBase);
}
