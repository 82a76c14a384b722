#pragma once
// A scripted interrupt 14h for register-level tests of the FOSSIL and
// DigiBoard paths: records every call with the registers it came with and
// answers as the test says, function by function.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "machine/Interrupts.h"

namespace testing_support {

struct SerialCall {
    pc::Registers in;    // as the door loaded them
    pc::Registers out;   // as the script answered
};

class ScriptedSerialInterrupt {
public:
    ScriptedSerialInterrupt()
    {
        previous_ = pc::SetInterruptService(0x14, [this](pc::Registers& r) {
            SerialCall call{r, {}};
            auto answer = answers.find(r.ah());
            if (answer != answers.end())
                answer->second(r);
            call.out = r;
            calls.push_back(call);
        });
    }
    ~ScriptedSerialInterrupt() { pc::SetInterruptService(0x14, previous_); }
    ScriptedSerialInterrupt(const ScriptedSerialInterrupt&) = delete;
    ScriptedSerialInterrupt& operator=(const ScriptedSerialInterrupt&) = delete;

    // Answers by function (AH as called); a function without one comes
    // back with the registers unchanged.
    std::map<uint8_t, std::function<void(pc::Registers&)>> answers;
    std::vector<SerialCall> calls;

    std::vector<uint8_t> functions() const
    {
        std::vector<uint8_t> list;
        for (const SerialCall& call : calls)
            list.push_back(call.in.ah());
        return list;
    }

private:
    pc::InterruptService previous_;
};

} // namespace testing_support
