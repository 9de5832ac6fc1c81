// SPDX-License-Identifier: MIT
#include "plan/experiment_plan.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Turns a base scenario and the plan's set and varied values into the concrete scenario of each
// point, checks all points before use, and splits the (point, day) pairs into blocks and shards.
// Add and SetDesign fill the plan; the second puts a table's columns into the same list that
// varied options use. PointValues turns a point number into one index per varied name, and
// BuildPoint lays those values over the file's and the sets, noting where each came from.
// CheckExperiment tests that 64-bit working copy, and PointScenario rebuilds it and narrows it to
// 32 bits, so the check has to come first.
constexpr int NoOverride = -1;

// Both ends are allowed values. For a scale they are whole factors, not units at some number of
// decimals, so CheckExperiment brings Highest to the value's decimals before comparing.
struct TRange {
    int64_t Lowest;
    int64_t Highest;
};

TRange FieldRange(const TScenarioField& field) { return {field.Lowest, field.Highest}; }
constexpr TRange DemandRange{MinHourlyDemand, MaxHourlyDemand};


// The range a value given to `name` must keep: a scale's factor, or the value itself.
TRange OwnRange(const TOverrideName& name) {
    // This bounds the factor alone. What the factor makes of each hour's demand is held to
    // DemandRange later, by CheckPoint.
    if (name.IsScale()) return {0, MaxFactor};
    if (name.Kind == TOverrideKind::Parameter) return FieldRange(FieldOf(name.Member));
    return DemandRange;
}

std::string OutsideRange(const std::string& name, const std::string& value, TRange range) {
    return name + " is " + value + ", outside the allowed range " + std::to_string(range.Lowest) + " to " +
           std::to_string(range.Highest);
}

// A point's values in file order, each with the option (and its value) that gave it last.
struct TWorkScenario {
    // Kept in 64 bits so that a product or sum out of range is still seen as it is by CheckPoint,
    // before ToScenario narrows it. The three arrays share one index, which is also that of the
    // base scenario's Lines.
    std::array<int64_t, ScenarioValueCount> Value{};
    std::array<int, ScenarioValueCount> Source{};  // NoOverride, or an index of TSources
    // Has a meaning only where Source is not NoOverride.
    std::array<size_t, ScenarioValueCount> ValueIndex{};
};

// Sets first, then varies: the order they are applied in.
struct TSources {
    // Points into the plan's own lists, so the plan must outlive this object and must not take
    // another Add or SetDesign meanwhile, which could move the elements.
    std::vector<const TOverride*> List;
    explicit TSources(const TExperimentPlan& plan) {
        // The position in List is the number stored in Source. With 2 sets and 3 varies, the first
        // vary has index 2, which BuildPoint gets as sets + i.
        for (const TOverride& o : plan.Sets()) List.push_back(&o);
        for (const TOverride& o : plan.Varies()) List.push_back(&o);
    }
};

TWorkScenario FileScenario(const TBaseScenario& base) {
    TWorkScenario w;
    for (const TScenarioField& field : ScenarioFields) w.Value[ParameterValueIndex(field)] = base.Params.*field.Member;
    for (size_t h = 0; h < HoursPerDay; ++h) {
        w.Value[CarsValueIndex(h)] = base.Schedule[h].Cars;
        w.Value[PeopleValueIndex(h)] = base.Schedule[h].People;
    }
    // Needed because the array starts as zeros, and 0 would name the first option as the source of
    // every file value.
    w.Source.fill(NoOverride);
    return w;
}

// Overwrites values in place, so the result depends on the order of calls: Cars=200 followed by
// CarsScale=1.5 gives 300 in every hour, while the reverse order ends at 200.
void Apply(TWorkScenario& w, const TOverride& o, int source, size_t valueIndex) {
    const TOverrideValue& v = o.Values[valueIndex];
    const auto set = [&](size_t i, int64_t value) {
        w.Value[i] = value;
        w.Source[i] = source;
        w.ValueIndex[i] = valueIndex;
    };
    // Names without an hour carry -1, which becomes a huge index here; it is used only in the two
    // cases for a single hour.
    const auto hour = static_cast<size_t>(o.Name.Hour);
    switch (o.Name.Kind) {
        // Member is set only for this kind and is null for the demand names, so FieldOf must stay
        // inside this case.
        case TOverrideKind::Parameter: set(ParameterValueIndex(FieldOf(o.Name.Member)), v.Units); break;
        case TOverrideKind::HourCars: set(CarsValueIndex(hour), v.Units); break;
        case TOverrideKind::HourPeople: set(PeopleValueIndex(hour), v.Units); break;
        case TOverrideKind::AllCars:
            for (size_t h = 0; h < HoursPerDay; ++h) set(CarsValueIndex(h), v.Units);
            break;
        case TOverrideKind::AllPeople:
            for (size_t h = 0; h < HoursPerDay; ++h) set(PeopleValueIndex(h), v.Units);
            break;
        case TOverrideKind::CarsScale:
            // Scales what the hour holds now, be it from the file or an earlier option. The scale
            // then becomes the recorded source, so a product out of range is blamed on the scale
            // and not on the value it started from.
            for (size_t h = 0; h < HoursPerDay; ++h) set(CarsValueIndex(h), ScaleValue(w.Value[CarsValueIndex(h)], v));
            break;
        case TOverrideKind::PeopleScale:
            for (size_t h = 0; h < HoursPerDay; ++h)
                set(PeopleValueIndex(h), ScaleValue(w.Value[PeopleValueIndex(h)], v));
            break;
    }
}

// With null pointValues the varied names keep what the file and the sets gave them. Otherwise the
// vector needs one index per vary, in the order of Varies().
TWorkScenario BuildPoint(const TExperimentPlan& plan, const TBaseScenario& base, const TSources& sources,
                         const std::vector<size_t>* pointValues) {
    TWorkScenario w = FileScenario(base);
    const size_t sets = plan.Sets().size();
    // A set holds a single value, hence index 0.
    for (size_t i = 0; i < sets; ++i) Apply(w, *sources.List[i], static_cast<int>(i), 0);
    if (pointValues)
        for (size_t i = 0; i < plan.Varies().size(); ++i)
            Apply(w, *sources.List[sets + i], static_cast<int>(sets + i), (*pointValues)[i]);
    return w;
}

// The casts drop high bits without notice, so a value beyond 32 bits would turn into another
// number here.
void ToScenario(const TWorkScenario& w, TSimParams& params, TDaySchedule& schedule) {
    for (const TScenarioField& field : ScenarioFields)
        params.*field.Member = static_cast<int32_t>(w.Value[ParameterValueIndex(field)]);
    for (size_t h = 0; h < HoursPerDay; ++h) {
        schedule[h].Cars = static_cast<int32_t>(w.Value[CarsValueIndex(h)]);
        schedule[h].People = static_cast<int32_t>(w.Value[PeopleValueIndex(h)]);
    }
}

// Where value i came from, as a message begins: "FILE:LINE" or the option with its value.
std::string Origin(const TWorkScenario& w, const TSources& sources, const TBaseScenario& base, size_t i) {
    // Lines is indexed like Value, so the line found is the one this very value was read from.
    if (w.Source[i] == NoOverride) return base.FileName + ":" + std::to_string(base.Lines[i]);
    return sources.List[static_cast<size_t>(w.Source[i])]->OptionText(w.ValueIndex[i]);
}

// The messages of one point's scenario, in the order of today's file check: the parameters in
// file order, then the percentage rule, then the demand values.
void CheckPoint(const TWorkScenario& w, const TSources& sources, const TBaseScenario& base,
                std::vector<std::string>& messages) {
    const auto inRange = [&](const TScenarioField& field) {
        const int64_t v = w.Value[ParameterValueIndex(field)];
        return v >= field.Lowest && v <= field.Highest;
    };
    for (const TScenarioField& field : ScenarioFields) {
        const size_t i = ParameterValueIndex(field);
        if (!inRange(field))
            messages.push_back(Origin(w, sources, base, i) + ": " +
                               OutsideRange(field.Name, std::to_string(w.Value[i]), FieldRange(field)));
    }

    // The rule is told only where both shares are in their range.
    const TScenarioField& lorryField = FieldOf(&TSimParams::LorryPercent);
    const TScenarioField& busField = FieldOf(&TSimParams::BusPercent);
    const size_t lorry = ParameterValueIndex(lorryField);
    const size_t bus = ParameterValueIndex(busField);
    // If a share is itself out of range, it already has its own message above, and a second one
    // about the sum would only blur the cause.
    if (inRange(lorryField) && inRange(busField) && w.Value[lorry] + w.Value[bus] > MaxPercentSum) {
        const std::string sum = " is " + std::to_string(w.Value[lorry] + w.Value[bus]) + ", more than the allowed " + std::to_string(MaxPercentSum);
        const std::string l = std::string(lorryField.Name) + " " + std::to_string(w.Value[lorry]);
        const std::string b = std::string(busField.Name) + " " + std::to_string(w.Value[bus]);
        // The message opens with the place the user can change: an option, if one gave either
        // share, with the file's line in brackets after the other share. When both come from the
        // file, the second needs only its line number, as the file is named at the start.
        const bool lorryFromFile = w.Source[lorry] == NoOverride;
        const bool busFromFile = w.Source[bus] == NoOverride;
        if (lorryFromFile && busFromFile)
            messages.push_back(Origin(w, sources, base, lorry) + ": " + l + " + " + b + " (line " +
                               std::to_string(base.Lines[bus]) + ")" + sum);
        else if (lorryFromFile)
            messages.push_back(Origin(w, sources, base, bus) + ": " + l + " (" + Origin(w, sources, base, lorry) +
                               ") + " + b + sum);
        else if (busFromFile)
            messages.push_back(Origin(w, sources, base, lorry) + ": " + l + " + " + b + " (" +
                               Origin(w, sources, base, bus) + ")" + sum);
        else
            messages.push_back(Origin(w, sources, base, lorry) + ", " + Origin(w, sources, base, bus) + ": " + l +
                               " + " + b + sum);
    }

    for (size_t h = 0; h < HoursPerDay; ++h) {
        for (const bool cars : {true, false}) {
            const size_t i = cars ? CarsValueIndex(h) : PeopleValueIndex(h);
            if (w.Value[i] >= DemandRange.Lowest && w.Value[i] <= DemandRange.Highest) continue;
            // Values of the file keep the batch runner's wording; overrides use the canonical names.
            const int hour = static_cast<int>(h);
            // The two wordings count hours differently. For h = 8 a file value is told as "Cars of
            // hour 8", while an option's value is told as "Cars9", the name the user can type.
            const std::string name =
                w.Source[i] == NoOverride
                    ? DemandValueName(cars ? TOverrideKind::AllCars : TOverrideKind::AllPeople) + " of hour " +
                          std::to_string(hour)
                    : DemandValueName(cars ? TOverrideKind::HourCars : TOverrideKind::HourPeople, hour);
            messages.push_back(Origin(w, sources, base, i) + ": " +
                               OutsideRange(name, std::to_string(w.Value[i]), DemandRange));
        }
    }
}

}  // namespace

// All refusals come before the list is touched, so a failed call leaves the plan as it was.
TExpected<void> TExperimentPlan::Add(TOverride override) {
    if (override.Varied && DesignSource)
        return TProblem{"--vary " + override.Name.Canonical + ": the points are given by --points " +
                        DesignSource->FileName + "; --vary and --points do not go together"};
    // Canonical names are compared, so the same name in other letter case counts as a repeat. Cars
    // and Cars9 are different names and may both be given; the later one applied wins for that
    // hour.
    for (const std::vector<TOverride>* list : {&SetList, &VaryList})
        for (const TOverride& o : *list)
            if (o.Name.Canonical == override.Name.Canonical)
                return TProblem{
                    OptionName(override.Varied) + " " + override.Name.Canonical + ": the name is already given to " +
                    (DesignSource && o.Varied ? "--points " + DesignSource->FileName : OptionName(o.Varied))};
    // Tested before the option is stored, so a product built by --vary stays within MaxPoints:
    // 1000 points times 101 values would be 101000 and is refused.
    if (override.Varied && PointCount() * override.Values.size() > MaxPoints)
        return TProblem{OptionName(override.Varied) + " " + override.Name.Canonical + ": the plan would have " +
                        std::to_string(PointCount() * override.Values.size()) + " points, more than " +
                        std::to_string(MaxPoints)};
    (override.Varied ? VaryList : SetList).push_back(std::move(override));
    return {};
}

// Takes the place of --vary, so it must come before any; sets may come before or after, as Add
// checks the later ones against the columns.
TExpected<void> TExperimentPlan::SetDesign(TDesignTable table) {
    if (!VaryList.empty())
        return TProblem{"--points " + table.FileName + ": the points are given by --vary " +
                        VaryList.front().Name.Canonical + "; --vary and --points do not go together"};
    // The 1 in the problem is its line: the header, where the column's name stands.
    for (const TOverride& column : table.Columns)
        for (const TOverride& o : SetList)
            if (o.Name.Canonical == column.Name.Canonical)
                return TProblem{column.Name.Canonical + " is given to --set too", 1};
    DesignSource = TDesignSource{table.FileName, table.Sha256};
    // From here on the columns are ordinary varied values to the rest of the code. Only the way
    // points are counted and indexed still depends on DesignSource.
    VaryList = std::move(table.Columns);
    return {};
}

uint64_t TExperimentPlan::PointCount() const {
    // Rows are points, so the columns are not multiplied: three columns of 50 values give 50
    // points, where three varies would give 125000.
    if (DesignSource) return VaryList.empty() ? 1 : VaryList.front().Values.size();
    // Starting from 1 gives a plan without varied values its single point.
    uint64_t n = 1;
    for (const TOverride& o : VaryList) n *= o.Values.size();
    return n;
}

// Point must be at least 1, as the subtraction is unsigned and 0 would wrap to a huge number.
std::vector<size_t> TExperimentPlan::PointValues(uint64_t point) const {
    std::vector<size_t> indices(VaryList.size());
    if (DesignSource) {
        // All columns use the same row: point 3 takes index 2 in each of them.
        std::fill(indices.begin(), indices.end(), static_cast<size_t>(point - 1));
        return indices;
    }
    uint64_t rest = point - 1;
    // Reads point - 1 as a number whose digits have the list sizes as bases, last list first, so
    // the last one varies fastest. With lists of 2 and 3 values, point 5 leaves 4: the second
    // index is 4 % 3 = 1, the rest is 1, and the first index is 1.
    for (size_t i = VaryList.size(); i-- > 0;) {
        indices[i] = static_cast<size_t>(rest % VaryList[i].Values.size());
        rest /= VaryList[i].Values.size();
    }
    return indices;
}

std::vector<std::string> TExperimentPlan::VariedNames() const {
    std::vector<std::string> names;
    for (const TOverride& o : VaryList) names.push_back(o.Name.Canonical);
    return names;
}

std::vector<std::string> TExperimentPlan::VariedTexts(uint64_t point) const {
    const std::vector<size_t> indices = PointValues(point);
    std::vector<std::string> texts;
    for (size_t i = 0; i < VaryList.size(); ++i) texts.push_back(VaryList[i].Values[indices[i]].Text);
    return texts;
}

void ScenarioAfterSets(const TExperimentPlan& plan, const TBaseScenario& base, TSimParams& params,
                       TDaySchedule& schedule) {
    const TSources sources(plan);
    ToScenario(BuildPoint(plan, base, sources, nullptr), params, schedule);
}

void PointScenario(const TExperimentPlan& plan, const TBaseScenario& base, uint64_t point, TSimParams& params,
                   TDaySchedule& schedule) {
    const TSources sources(plan);
    const std::vector<size_t> values = plan.PointValues(point);
    ToScenario(BuildPoint(plan, base, sources, &values), params, schedule);
}

// Works in two stages: the values as given, then the scenarios they make together. The second
// catches what no single value shows, such as a scaled demand or the sum of two shares.
TExpected<void, TProblems> CheckExperiment(const TExperimentPlan& plan, const TBaseScenario& base) {
    TProblems problems;
    // Each value on its own first: a bad one is reported once, not once for every point or hour.
    for (const std::vector<TOverride>* list : {&plan.Sets(), &plan.Varies()})
        for (const TOverride& o : *list) {
            const TRange range = OwnRange(o.Name);
            for (size_t i = 0; i < o.Values.size(); ++i) {
                const TOverrideValue& v = o.Values[i];
                // Units count at the value's own decimals, so 2.5 is 25 at 1 decimal and is
                // compared with the highest factor times 10. This stays in whole numbers, with no
                // rounding at the limit.
                const bool below = o.Name.IsScale() ? v.Units < 0 : v.Units < range.Lowest;
                const bool above = o.Name.IsScale() ? v.Units > range.Highest * DecimalUnit(v.Decimals) : v.Units > range.Highest;
                if (below || above)
                    problems.push_back({o.OptionText(i) + ": " + OutsideRange(o.Name.Canonical, v.Text, range)});
            }
        }
    // Stopping here keeps bad values out of the point stage, where each would show up again, and
    // means that ScaleValue is given only factors within their range.
    if (!problems.empty()) return problems;

    const TSources sources(plan);
    // A fault from the file or a set comes back at every point with the same text, so the text
    // itself is the key for reporting it once.
    std::unordered_set<std::string> seen;
    std::vector<std::string> pointMessages;
    for (uint64_t point = 1; point <= plan.PointCount(); ++point) {
        const std::vector<size_t> values = plan.PointValues(point);
        pointMessages.clear();
        CheckPoint(BuildPoint(plan, base, sources, &values), sources, base, pointMessages);
        // The set keeps a copy of the text, so moving it into problems afterwards is fine.
        for (std::string& m : pointMessages)
            if (seen.insert(m).second) problems.push_back({std::move(m)});
    }
    if (!problems.empty()) return problems;
    return {};
}

// Needs nonzero points and block, and an index below points * days. With 3 points, 5 days and
// blocks of 2, index 9 lies in block 1 (days 2 and 3) at offset 3, which is point 2, day 3.
TSweepPair SweepBlockPair(uint64_t index, uint64_t points, uint32_t days, uint32_t block) {
    const uint64_t full = points * block;  // pairs of a whole block
    const uint64_t blockIndex = index / full;
    const uint64_t first = blockIndex * block;  // its first day
    // The last block may be shorter, and dividing by the full size there would give wrong points.
    // In the same example index 13 falls in block 2, which has only day 4: size 1, offset 1, so
    // point 2, day 4.
    const uint64_t size = std::min<uint64_t>(block, days - first);
    const uint64_t offset = index - blockIndex * full;
    return {offset / size + 1, static_cast<uint32_t>(first + offset % size)};
}

TPairRange ShardPairs(uint64_t total, uint32_t k, uint32_t n) {
    // floor(jT/n) without overflow: T = qn + r, so jT/n = jq + jr/n with jr < n^2.
    const uint64_t q = total / n;
    const uint64_t r = total % n;
    // A shard ends at the cut where the next begins, so shards leave no gap and share no pair. For
    // 10 pairs in 3 shards q is 3 and r is 1, giving cuts 0, 3, 6 and 10; for 2 pairs in 4 the
    // cuts are 0, 0, 1, 1, 2, so shards 1 and 3 are empty.
    const auto cut = [&](uint64_t j) { return j * q + j * r / n; };
    return {cut(k - 1), cut(k)};
}
