// Which commands a fault of the simulated register meets: those whose text
// starts with a prefix (an empty one meets every command), a number of times
// or until the faults are cleared. Shared by the link's faults and the
// register's own; not locked: its owner locks.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ts::sim {

// A fault's count that never runs out (until the faults are cleared).
inline constexpr int kEveryTime = -1;

template <class Effect>
class FaultRules {
public:
    // `times` commands starting with `prefix` meet `effect`; kEveryTime: all
    // of them. A count below 1 adds nothing.
    void add(std::string prefix, int times, Effect effect) {
        if (times == 0 || times < kEveryTime) return;
        rules_.push_back({std::move(prefix), times, std::move(effect)});
    }

    // The effect of the first rule given that meets `command`, one of its
    // times used up; nothing when none meets it.
    std::optional<Effect> take(const std::string& command) {
        for (auto rule = rules_.begin(); rule != rules_.end(); ++rule) {
            if (command.compare(0, rule->prefix.size(), rule->prefix) != 0) continue;
            Effect effect = rule->effect;
            if (rule->timesLeft != kEveryTime && --rule->timesLeft == 0) rules_.erase(rule);
            return effect;
        }
        return std::nullopt;
    }

    void clear() { rules_.clear(); }

private:
    struct Rule {
        std::string prefix;
        int timesLeft;
        Effect effect;
    };
    std::vector<Rule> rules_;
};

}  // namespace ts::sim
