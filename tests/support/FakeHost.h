// A recording fake of a host class on the native registry, for the game's tests: scripted
// results per method, and every call recorded with its arguments, in order.
#pragma once

#include "engine/host/HostSignature.h"
#include "engine/host/HostValue.h"

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Lifetime: installed (registered in engine::NativeHostRegistry::shared() under its class path)
// from construction, or from install(), until uninstall() or destruction. Only the methods the
// fake defines are registered, so a method it does not define is missing, as on a host that
// lacks it. One fake per class path at a time. Engine (test) thread only.
class FakeHost {
public:
    struct Call {
        std::string name;
        std::string signature;
        std::vector<engine::HostValue> arguments;
    };
    using Handler =
        std::function<std::optional<engine::HostValue>(std::span<const engine::HostValue>)>;

    explicit FakeHost(std::string classPath, bool installNow = true);
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    void install();
    void uninstall();
    bool isInstalled() const { return m_installed; }
    const std::string& classPath() const { return m_classPath; }

    // Scripts; each replaces the earlier script of the same name and signature. A result of
    // another shape than the signature's is a test error and makes the call fail (logged).
    // Every call returns `result`.
    void define(const std::string& name, const std::string& signature, engine::HostValue result);
    // Successive calls return `results` in order; the last one repeats.
    void defineSequence(const std::string& name, const std::string& signature,
                        std::vector<engine::HostValue> results);
    // Each call runs `handler` with the arguments (after recording the call).
    void defineHandler(const std::string& name, const std::string& signature, Handler handler);
    // The method fails, as a host method that throws: the caller sees its missing-method value.
    void defineFailing(const std::string& name, const std::string& signature);
    // Defines every method of `methods` (objects with .name and .signature, such as
    // kLumoHostActivityMethods) with the zero value of its result shape: nothing, 0, false,
    // 0.0 or an empty array.
    template <class Methods>
    void defineDefaults(const Methods& methods) {
        for (const auto& method : methods) {
            define(method.name, method.signature, zeroResult(method.signature));
        }
    }
    // Removes the method: it is then missing.
    void undefine(const std::string& name, const std::string& signature);

    const std::vector<Call>& calls() const { return m_calls; }
    // Names of the calls, in order.
    std::vector<std::string> callNames() const;
    int callCount(const std::string& name) const;
    std::vector<Call> callsOf(const std::string& name) const;
    void clearCalls() { m_calls.clear(); }

    // The zero value of a signature's result shape (the void value for "V").
    static engine::HostValue zeroResult(const std::string& signature);

private:
    struct Script {
        std::vector<engine::HostValue> results;
        size_t next = 0;
        Handler handler;
        bool failing = false;
    };
    using Key = std::pair<std::string, std::string>; // name, signature

    void setScript(const std::string& name, const std::string& signature, Script script);
    void registerMethod(const Key& key);
    std::optional<engine::HostValue> answer(const Key& key,
                                            std::span<const engine::HostValue> arguments);

    std::string m_classPath;
    bool m_installed = false;
    std::map<Key, Script> m_scripts;
    std::vector<Call> m_calls;
};

} // namespace testing_support
