// The recording fake host on the native registry.
#include "tests/support/FakeHost.h"

#include "engine/host/NativeHostRegistry.h"

#include <cassert>

using engine::HostType;
using engine::HostValue;
using engine::NativeHostRegistry;

namespace testing_support {

FakeHost::FakeHost(std::string classPath, bool installNow) : m_classPath(std::move(classPath)) {
    if (installNow) {
        install();
    }
}

FakeHost::~FakeHost() {
    uninstall();
}

void FakeHost::install() {
    if (m_installed) {
        return;
    }
    m_installed = true;
    for (const auto& [key, script] : m_scripts) {
        registerMethod(key);
    }
}

void FakeHost::uninstall() {
    if (!m_installed) {
        return;
    }
    for (const auto& [key, script] : m_scripts) {
        NativeHostRegistry::shared().remove(m_classPath, key.first, key.second);
    }
    m_installed = false;
}

void FakeHost::define(const std::string& name, const std::string& signature, HostValue result) {
    Script script;
    script.results.push_back(std::move(result));
    setScript(name, signature, std::move(script));
}

void FakeHost::defineSequence(const std::string& name, const std::string& signature,
                              std::vector<HostValue> results) {
    assert(!results.empty() && "FakeHost::defineSequence needs at least one result");
    Script script;
    script.results = std::move(results);
    setScript(name, signature, std::move(script));
}

void FakeHost::defineHandler(const std::string& name, const std::string& signature,
                             Handler handler) {
    Script script;
    script.handler = std::move(handler);
    setScript(name, signature, std::move(script));
}

void FakeHost::defineFailing(const std::string& name, const std::string& signature) {
    Script script;
    script.failing = true;
    setScript(name, signature, std::move(script));
}

void FakeHost::undefine(const std::string& name, const std::string& signature) {
    if (m_scripts.erase(Key{name, signature}) > 0 && m_installed) {
        NativeHostRegistry::shared().remove(m_classPath, name, signature);
    }
}

std::vector<std::string> FakeHost::callNames() const {
    std::vector<std::string> names;
    names.reserve(m_calls.size());
    for (const Call& call : m_calls) {
        names.push_back(call.name);
    }
    return names;
}

int FakeHost::callCount(const std::string& name) const {
    int count = 0;
    for (const Call& call : m_calls) {
        count += call.name == name ? 1 : 0;
    }
    return count;
}

std::vector<FakeHost::Call> FakeHost::callsOf(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& call : m_calls) {
        if (call.name == name) {
            out.push_back(call);
        }
    }
    return out;
}

HostValue FakeHost::zeroResult(const std::string& signature) {
    const auto parsed = engine::HostSignature::parse(signature);
    assert(parsed && "FakeHost: unsupported signature");
    switch (parsed ? parsed->result() : HostType::Void) {
    case HostType::Void:
        return HostValue();
    case HostType::Int:
        return HostValue::ofInt(0);
    case HostType::Boolean:
        return HostValue::ofBoolean(false);
    case HostType::Double:
        return HostValue::ofDouble(0.0);
    case HostType::String:
        return HostValue::ofString("");
    case HostType::StringArray:
        return HostValue::ofStringArray({});
    case HostType::IntArray:
        return HostValue::ofIntArray({});
    }
    return HostValue();
}

void FakeHost::setScript(const std::string& name, const std::string& signature, Script script) {
    const Key key{name, signature};
    m_scripts[key] = std::move(script);
    if (m_installed) {
        registerMethod(key);
    }
}

void FakeHost::registerMethod(const Key& key) {
    const bool added = NativeHostRegistry::shared().add(
        m_classPath, key.first, key.second,
        [this, key](std::span<const HostValue> arguments) { return answer(key, arguments); });
    assert(added && "FakeHost: the method could not be registered (see the log)");
    (void)added;
}

std::optional<HostValue> FakeHost::answer(const Key& key, std::span<const HostValue> arguments) {
    m_calls.push_back(Call{key.first, key.second, {arguments.begin(), arguments.end()}});
    const auto it = m_scripts.find(key);
    if (it == m_scripts.end()) {
        return std::nullopt;
    }
    Script& script = it->second;
    if (script.failing) {
        return std::nullopt;
    }
    if (script.handler) {
        const Handler handler = script.handler; // the handler may redefine its own method
        return handler(arguments);
    }
    const HostValue& result = script.results[script.next];
    if (script.next + 1 < script.results.size()) {
        ++script.next;
    }
    return result;
}

} // namespace testing_support
