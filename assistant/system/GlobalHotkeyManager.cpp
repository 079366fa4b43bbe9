/*
 * Registers one system-wide hot key with a HotkeyService and forwards each press to a stored
 * callback on the main thread. A static slot names the active manager: create fills it, and
 * handleHotkeyEvent, called by the service without context, looks it up there. start installs the
 * handler and then registers the key, keeping each reference only on success so that stop undoes
 * just what was done; a failed step is kept in failure_ and logged.
 */
#include "assistant/system/GlobalHotkeyManager.h"

#include "platform/ConsoleLog.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace assistant {

namespace {

// A function-local static, made on first use, holding the strong reference that keeps the active
// manager alive.
std::shared_ptr<GlobalHotkeyManager>& activeInstanceSlot() {
    static std::shared_ptr<GlobalHotkeyManager> instance;
    return instance;
}

}  // namespace

GlobalHotkeyManager::GlobalHotkeyManager(platform::HotkeyService& service, Callback callback)
    : service_(service), callback_(std::move(callback)) {}

std::shared_ptr<GlobalHotkeyManager> GlobalHotkeyManager::create(platform::HotkeyService& service, Callback callback) {
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<GlobalHotkeyManager> manager(new GlobalHotkeyManager(service, std::move(callback)));
    // Swap first, so that the replaced manager ends (and unregisters) after the slot already
    // names the new one.
    std::shared_ptr<GlobalHotkeyManager> previous = std::exchange(activeInstanceSlot(), manager);
    previous.reset();
    return manager;
}

GlobalHotkeyManager::~GlobalHotkeyManager() {
    stop();
    // The slot holds a strong reference, so a manager only ends once it is no longer active.
}

QString GlobalHotkeyManager::Failure::description() const {
    switch (cause) {
        case platform::HotkeyFailure::takenByAnotherProgram:
            return QStringLiteral("%1 is already taken by another program").arg(keyName);
        case platform::HotkeyFailure::noWindowSystem:
            return QStringLiteral("no window system to register %1 with").arg(keyName);
        case platform::HotkeyFailure::unknownKey: return QStringLiteral("%1 has no key on this keyboard").arg(keyName);
        case platform::HotkeyFailure::other: break;
    }
    return QStringLiteral("the window system refused %1").arg(keyName);
}

void GlobalHotkeyManager::start() {
    stop();
    // A restart forgets the failure of the one before.
    failure_.reset();
    const auto fail = [this](const char* call, platform::HotkeyStatus status) {
        // The cause is the service's own mapping of the status, and the key name is the service's
        // spelling of kHotkey.
        failure_ = Failure{status, service_.failureOf(status), service_.keyName(kHotkey)};
        platform::logLine(QStringLiteral("[zarvo] %1 failed: %2 (%3)")
                              .arg(QLatin1String(call))
                              .arg(status)
                              .arg(failure_->description()));
    };

    platform::HotkeyService::HandlerRef handlerRef = 0;
    const platform::HotkeyStatus installStatus = service_.installEventHandler(&handleHotkeyEvent, handlerRef);
    if (installStatus != platform::kHotkeyNoError) {
        fail("InstallEventHandler", installStatus);
        // No handler reference is kept, so a later stop has nothing to remove.
        return;
    }
    eventHandlerRef_ = handlerRef;
    platform::logLine(QStringLiteral("[zarvo] Event handler installed successfully"));

    platform::HotkeyService::HotkeyRef hotkeyRef = 0;
    const platform::HotkeyStatus registerStatus = service_.registerHotkey(kHotkey, kHotkeyId, hotkeyRef);
    if (registerStatus != platform::kHotkeyNoError) {
        fail("RegisterEventHotKey", registerStatus);
        // eventHandlerRef_ is already set, so stop still removes the handler though no key is
        // registered.
        return;
    }
    hotKeyRef_ = hotkeyRef;
    platform::logLine(QStringLiteral("[zarvo] Hotkey ⌘E registered successfully"));
}

void GlobalHotkeyManager::stop() {
    if (hotKeyRef_) {
        service_.unregisterHotkey(*hotKeyRef_);
        hotKeyRef_.reset();
    }
    if (eventHandlerRef_) {
        service_.removeEventHandler(*eventHandlerRef_);
        eventHandlerRef_.reset();
    }
}

std::shared_ptr<GlobalHotkeyManager> GlobalHotkeyManager::activeInstance() { return activeInstanceSlot(); }

void GlobalHotkeyManager::releaseActiveInstance() {
    // previous ends when the function returns, so the old manager's stop runs after the slot is
    // empty and a press arriving then finds no manager.
    std::shared_ptr<GlobalHotkeyManager> previous = std::exchange(activeInstanceSlot(), nullptr);
}

platform::HotkeyStatus GlobalHotkeyManager::handleHotkeyEvent() {
    // The copy, captured by the queued call, keeps the manager alive until its callback has run,
    // even if it is replaced meanwhile.
    std::shared_ptr<GlobalHotkeyManager> manager = activeInstanceSlot();
    if (!manager) return platform::kEventNotHandled;
    // One queued call per press; queued calls to one object run in the order they were queued.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [manager] {
            // An empty callback makes a press do nothing.
            if (manager->callback_) manager->callback_();
        },
        Qt::QueuedConnection);
    return platform::kHotkeyNoError;
}

}  // namespace assistant
