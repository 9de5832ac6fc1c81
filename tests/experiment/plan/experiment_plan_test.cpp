// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>

#include "plan/experiment_plan.h"
#include "experiment_test_support.h"

namespace {

// Follows an override from its text to the scenario of a point: ParseOverride reads a name and its
// values, a TExperimentPlan collects the overrides and numbers the points, PointScenario applies
// one point to a base, and CheckExperiment reports values out of range. The helpers reduce these
// steps to strings, so that a test can state an exact message or list. Refusal gives the parser's
// message, Texts the values as the parser holds them, and Check the problems of a plan built from
// several overrides. The last test covers ShardPairs, which divides a count of pairs into parts.
std::string Refusal(bool varied, const std::string& argument) {
    const TExpected<TOverride> parsed = ParseOverride(varied, argument);
    return parsed ? "(accepted)" : parsed.Problem().Message;
}

// Gives the values in their normal text, not as typed. A refusal is recorded as a failure and
// yields an empty list, so the comparison in the caller still runs.
std::vector<std::string> Texts(bool varied, const std::string& argument) {
    const TExpected<TOverride> parsed = ParseOverride(varied, argument);
    std::vector<std::string> out;
    if (parsed)
        for (const TOverrideValue& v : parsed->Values) out.push_back(v.Text);
    else
        ADD_FAILURE() << parsed.Problem().Message;
    return out;
}

// Each pair is the varied flag, true for --vary and false for --set, and the argument. Overrides
// are added in the order given and messages keep the order of the check, so the tests fix that
// order too. An empty result means that the plan passed.
std::vector<std::string> Check(const std::vector<std::pair<bool, std::string>>& overrides,
                               const TBaseScenario& base = ExampleBase()) {
    TExperimentPlan plan;
    for (const auto& [varied, argument] : overrides) AddOverride(plan, varied, argument);
    const TExpected<void, TProblems> checked = CheckExperiment(plan, base);
    std::vector<std::string> messages;
    if (!checked)
        for (const TProblem& problem : checked.Problem()) messages.push_back(problem.Message);
    return messages;
}

}  // namespace

TEST(OverrideNames, CanonicalNamesWhateverTheCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"roadlength", "RoadLength"}, {"BUSPERCENT", "BusPercent"}, {"LorryPercent", "LorryPercent"},
        {"crossingTIME", "CrossingTime"}, {"moveforward", "MoveForward"}, {"MoveVariation", "MoveVariation"},
        {"cars9", "Cars9"}, {"PEOPLE24", "People24"}, {"Cars1", "Cars1"}, {"cars", "Cars"},
        {"people", "People"}, {"carsscale", "CarsScale"}, {"PeopleScale", "PeopleScale"},
    };
    for (const auto& [typed, canonical] : cases) {
        const auto name = FindOverrideName(typed);
        // The name is dereferenced on the next line, so a failed lookup has to end the test here.
        ASSERT_TRUE(name) << typed;
        EXPECT_EQ(name->Canonical, canonical);
    }
    EXPECT_EQ(FindOverrideName("Cars9")->Hour, 8);  // the grid's column 9: 8:00 to 9:00
    EXPECT_EQ(FindOverrideName("People1")->Hour, 0);
    // Cars0 and Cars25 lie just outside the hours 1 to 24. A leading zero, a trailing blank and a
    // digit after a scale are refused as well: apart from case, a name has one spelling.
    for (const char* none : {"Cars0", "Cars25", "Cars09", "Cars-1", "Road", "RoadLength ", "", "Scale", "CarsScale2"})
        EXPECT_FALSE(FindOverrideName(none)) << none;
}

TEST(OverrideNames, ValuesListsAndRanges) {
    // 499 is below the allowed 500 yet parses: ParseOverride checks the form of a value, and
    // CheckExperiment checks its range later.
    EXPECT_EQ(Texts(false, "RoadLength=0499"), std::vector<std::string>{"499"});
    EXPECT_EQ(Texts(true, "CrossingTime=3,5,4"), (std::vector<std::string>{"3", "5", "4"}));
    // TO is included when a step lands on it: 500 + 2 x 250 = 1000. In the next case the third
    // value would pass 999, so the list ends at 750.
    EXPECT_EQ(Texts(true, "RoadLength=500:1000:250"), (std::vector<std::string>{"500", "750", "1000"}));
    EXPECT_EQ(Texts(true, "RoadLength=500:999:250"), (std::vector<std::string>{"500", "750"}));
    EXPECT_EQ(Texts(true, "Cars9=-2:2:2"), (std::vector<std::string>{"-2", "0", "2"}));
    // Decimal steps are exact: no 0.30000000000000004.
    const std::vector<std::string> scales = Texts(true, "CarsScale=0.1:0.5:0.1");
    EXPECT_EQ(scales, (std::vector<std::string>{"0.1", "0.2", "0.3", "0.4", "0.5"}));
    // (2 - 0.5) / 0.25 = 6 steps, which makes 7 values with both ends.
    EXPECT_EQ(Texts(true, "PeopleScale=0.5:2:0.25").size(), 7u);
    EXPECT_EQ(Texts(true, "CarsScale=1.50,2.000,0.000001"), (std::vector<std::string>{"1.5", "2", "0.000001"}));
    // 100000 values are the most a list may have; the range 0:100000:1 further down has one more
    // and is refused.
    EXPECT_EQ(Texts(true, "RoadLength=1:100000:1").size(), 100000u);

    // The message repeats the argument as typed and then uses the canonical name, as the case
    // "roadlength=" shows.
    const std::pair<std::string, std::string> refusals[] = {
        {"RoadLength", "--set RoadLength: needs NAME=VALUE"},
        {"Speed=3", "--set Speed=3: unknown name 'Speed' (RoadLength, BusPercent, LorryPercent, CrossingTime, "
                    "MoveForward, MoveVariation, Cars1..Cars24, People1..People24, Cars, People, CarsScale, PeopleScale)"},
        {"RoadLength=1.5", "--set RoadLength=1.5: RoadLength needs a whole number, not '1.5'"},
        {"roadlength=", "--set RoadLength=: RoadLength needs a whole number, not ''"},
        {"RoadLength=+5", "--set RoadLength=+5: RoadLength needs a whole number, not '+5'"},
        {"RoadLength=1e3", "--set RoadLength=1e3: RoadLength needs a whole number, not '1e3'"},
        {"CarsScale=1.0000001",
         "--set CarsScale=1.0000001: CarsScale needs a decimal factor from 0 to 10 with at most 6 decimals, not '1.0000001'"},
        {"CarsScale=.5", "--set CarsScale=.5: CarsScale needs a decimal factor from 0 to 10 with at most 6 decimals, not '.5'"},
    };
    for (const auto& [argument, message] : refusals) EXPECT_EQ(Refusal(false, argument), message);
    // A range and a list cannot be mixed, and FROM, TO and STEP must each have the form the name
    // takes, so 0.5 is no step for CrossingTime. A range that runs downwards is refused and does
    // not give an empty list.
    const std::pair<std::string, std::string> listRefusals[] = {
        {"CrossingTime=3,,4", "--vary CrossingTime=3,,4: an empty value in the list"},
        {"CrossingTime=3,", "--vary CrossingTime=3,: an empty value in the list"},
        {"CrossingTime=3:10", "--vary CrossingTime=3:10: LIST is v1,v2,... or FROM:TO:STEP"},
        {"CrossingTime=3:10:1,2", "--vary CrossingTime=3:10:1,2: LIST is v1,v2,... or FROM:TO:STEP"},
        {"CrossingTime=3:10:0", "--vary CrossingTime=3:10:0: STEP must be greater than 0"},
        {"CrossingTime=3:10:-1", "--vary CrossingTime=3:10:-1: STEP must be greater than 0"},
        {"CrossingTime=10:3:1", "--vary CrossingTime=10:3:1: FROM is greater than TO"},
        {"CrossingTime=a:3:1", "--vary CrossingTime=a:3:1: CrossingTime needs a whole number, not 'a'"},
        {"CrossingTime=3:10:0.5", "--vary CrossingTime=3:10:0.5: CrossingTime needs a whole number, not '0.5'"},
        {"CrossingTime=3,x,5", "--vary CrossingTime=3,x,5: CrossingTime needs a whole number, not 'x'"},
        {"RoadLength=0:100000:1", "--vary RoadLength=0:100000:1: 100001 values, more than 100000"},
    };
    for (const auto& [argument, message] : listRefusals) EXPECT_EQ(Refusal(true, argument), message);
}

TEST(OverrideNames, ScalingRoundsHalvesToEven) {
    // The factor goes through ParseOverride, so ScaleValue gets the same kind of value as it does
    // from a plan. The result is dereferenced unchecked, so a factor passed here must be one that
    // parses.
    const auto scaled = [](int64_t base, const std::string& factor) {
        const TExpected<TOverride> parsed = ParseOverride(false, "CarsScale=" + factor);
        return ScaleValue(base, parsed->Values.front());
    };
    // Ties such as 2.5 and 3.5 show the rule, since rounding halves up would give 3 and 4 where 2
    // and 4 are expected. Values off the tie, such as 12.6 and 12.4, go to the nearest whole
    // number.
    EXPECT_EQ(scaled(5, "0.5"), 2);   // 2.5
    EXPECT_EQ(scaled(7, "0.5"), 4);   // 3.5
    EXPECT_EQ(scaled(3, "1.5"), 4);   // 4.5
    EXPECT_EQ(scaled(11, "1.5"), 16); // 16.5
    EXPECT_EQ(scaled(10, "1.26"), 13);  // 12.6
    EXPECT_EQ(scaled(10, "1.24"), 12);  // 12.4
    EXPECT_EQ(scaled(300, "3.333333"), 1000);  // 999.9999
    // Negative ties mirror the positive ones: -2.5 gives -2 and -3.5 gives -4.
    EXPECT_EQ(scaled(-5, "0.5"), -2);  // -2.5
    EXPECT_EQ(scaled(-7, "0.5"), -4);  // -3.5
    EXPECT_EQ(scaled(1000, "0"), 0);
    // The product does not fit 32 bits, so both the calculation and the result need 64.
    EXPECT_EQ(scaled(2147483647, "10"), 21474836470);
}

TEST(ExperimentPlan, PointsAreTheFullProductWithTheFirstVaryingSlowest) {
    TExperimentPlan plan;
    AddOverride(plan, true, "CrossingTime=3,4");
    AddOverride(plan, false, "RoadLength=1200");
    AddOverride(plan, true, "CarsScale=0.5:1.5:0.5");
    // 2 crossing times x 3 factors = 6 points. The --set has one value, so it neither adds points
    // nor appears among the varied names.
    ASSERT_EQ(plan.PointCount(), 6u);
    EXPECT_EQ(plan.VariedNames(), (std::vector<std::string>{"CrossingTime", "CarsScale"}));
    const std::vector<std::vector<std::string>> expected = {{"3", "0.5"}, {"3", "1"}, {"3", "1.5"},
                                                            {"4", "0.5"}, {"4", "1"}, {"4", "1.5"}};
    // With the last option running fastest, point p has index p - 1 = 3 x i + j: point 4 gives i =
    // 1 and j = 0, that is 4 and 0.5.
    for (uint64_t p = 1; p <= 6; ++p) EXPECT_EQ(plan.VariedTexts(p), expected[p - 1]) << p;

    const TBaseScenario base = ExampleBase();
    TSimParams params;
    TDaySchedule schedule{};
    PointScenario(plan, base, 6, params, schedule);
    EXPECT_EQ(params.CrossingTime, 4);
    EXPECT_EQ(params.RoadLength, 1200);
    EXPECT_EQ(schedule[8].Cars, 450);   // 300 x 1.5
    EXPECT_EQ(schedule[0].Cars, 18);    // 12 x 1.5
    EXPECT_EQ(schedule[8].People, 90);  // people untouched
    // The same params and schedule are used again after point 6. Hour 1 must be 8 x 0.5 = 4, which
    // holds only if PointScenario starts again from the base; scaling the 12 left by point 6 would
    // give 6.
    PointScenario(plan, base, 1, params, schedule);
    EXPECT_EQ(schedule[1].Cars, 4);  // 8 x 0.5
    EXPECT_EQ(schedule[2].Cars, 2);  // 5 x 0.5 = 2.5, to even

    // --set applies before any --vary, whatever the order given; a scale scales what stands.
    TExperimentPlan ordered;
    // The scale is added first on purpose. Point 1 still doubles the values the two --set options
    // leave: 10 becomes 20, and 40 in hour 8 becomes 80.
    AddOverride(ordered, true, "PeopleScale=2");
    AddOverride(ordered, false, "People=10");
    AddOverride(ordered, false, "People9=40");
    PointScenario(ordered, base, 1, params, schedule);
    EXPECT_EQ(schedule[0].People, 20);
    EXPECT_EQ(schedule[8].People, 80);
    // Stops before the --vary options, so the doubling is absent and the set values 10 and 40
    // show.
    ScenarioAfterSets(ordered, base, params, schedule);
    EXPECT_EQ(schedule[0].People, 10);
    EXPECT_EQ(schedule[8].People, 40);
}

TEST(ExperimentPlan, ANameGivenTwiceOrTooManyPointsIsRefused) {
    TExperimentPlan plan;
    AddOverride(plan, false, "RoadLength=1200");
    // Both cases meet the RoadLength already in the plan, whether the new option varies or sets
    // it, and whatever its case.
    for (const auto& [varied, argument, message] :
         {std::tuple{true, "roadlength=1000,2000", "--vary RoadLength: the name is already given to --set"},
          std::tuple{false, "RoadLength=900", "--set RoadLength: the name is already given to --set"}}) {
        const TExpected<void> added = plan.Add(*ParseOverride(varied, argument));
        EXPECT_EQ(added ? "" : added.Problem().Message, message);
    }
    // 1000 x 100 = 100000 points is exactly the limit, so these two are accepted and the next
    // option, with two values, would double the count.
    AddOverride(plan, true, "Cars=1:1000:1");
    AddOverride(plan, true, "People=1:100:1");
    const TExpected<void> added = plan.Add(*ParseOverride(true, "CrossingTime=3,4"));
    EXPECT_EQ(added ? "" : added.Problem().Message,
              "--vary CrossingTime: the plan would have 200000 points, more than 100000");
    // A refused Add leaves the plan as it was: neither the two RoadLength values nor the two
    // crossing times have multiplied the count.
    EXPECT_EQ(plan.PointCount(), 100000u);
}

// A bad value can be shared by many points, so reports go by value and not by point. In the scale
// case below, CrossingTime doubles the points, yet factor 4 gives one message for each hour it
// breaks: 300 x 4 = 1200 and 280 x 4 = 1120. Hour 8 with 240 cars passes at 960 and first fails at
// factor 5.
TEST(ExperimentPlan, EveryBadValueIsReportedOnceNamingItsOption) {
    EXPECT_EQ(Check({{false, "RoadLength=499"}}),
              std::vector<std::string>{"--set RoadLength=499: RoadLength is 499, outside the allowed range 500 to 5000"});
    EXPECT_EQ(Check({{true, "CrossingTime=2:11:1"}, {true, "RoadLength=1000,400"}}),
              (std::vector<std::string>{"--vary CrossingTime=2: CrossingTime is 2, outside the allowed range 3 to 10",
                                        "--vary CrossingTime=11: CrossingTime is 11, outside the allowed range 3 to 10",
                                        "--vary RoadLength=400: RoadLength is 400, outside the allowed range 500 to 5000"}));
    // 10.5 has a valid form, so it parses and is refused here by its range. While these values are
    // bad, no message about scaled hours follows.
    EXPECT_EQ(Check({{false, "Cars=1001"}, {false, "CarsScale=10.5"}}),
              (std::vector<std::string>{"--set Cars=1001: Cars is 1001, outside the allowed range 0 to 1000",
                                        "--set CarsScale=10.5: CarsScale is 10.5, outside the allowed range 0 to 10"}));
    // A scale that takes an hour out of range names the hour, once per bad factor.
    EXPECT_EQ(Check({{true, "CarsScale=1:5:1"}, {true, "CrossingTime=3,4"}}),
              (std::vector<std::string>{"--vary CarsScale=4: Cars9 is 1200, outside the allowed range 0 to 1000",
                                        "--vary CarsScale=4: Cars18 is 1120, outside the allowed range 0 to 1000",
                                        "--vary CarsScale=5: Cars8 is 1200, outside the allowed range 0 to 1000",
                                        "--vary CarsScale=5: Cars9 is 1500, outside the allowed range 0 to 1000",
                                        "--vary CarsScale=5: Cars18 is 1400, outside the allowed range 0 to 1000",
                                        "--vary CarsScale=5: Cars19 is 1050, outside the allowed range 0 to 1000"}));
    // The percentage rule names the options that gave the shares, and the file line of the other.
    EXPECT_EQ(Check({{false, "BusPercent=95"}}),
              std::vector<std::string>{"--set BusPercent=95: LorryPercent 10 (example.Sim:1) + BusPercent 95 is 105, "
                                       "more than the allowed 100"});
    // 50 + 45 = 95 passes and 60 + 45 = 105 does not, so just the value 60 is named, together with
    // the --set it is added to.
    EXPECT_EQ(Check({{true, "LorryPercent=50,60"}, {false, "BusPercent=45"}}),
              (std::vector<std::string>{"--vary LorryPercent=60, --set BusPercent=45: LorryPercent 60 + BusPercent 45 "
                                        "is 105, more than the allowed 100"}));
    EXPECT_EQ(Check({{true, "LorryPercent=95"}}),
              std::vector<std::string>{"--vary LorryPercent=95: LorryPercent 95 + BusPercent 10 (example.Sim:2) is 105, "
                                       "more than the allowed 100"});
    // The largest sum is 90 + 10 = 100, which is still allowed.
    EXPECT_TRUE(Check({{true, "LorryPercent=0:90:10"}, {true, "BusPercent=0,10"}}).empty());
}

TEST(ExperimentPlan, FileValuesAreCheckedUnlessAnOptionReplacesThem) {
    // A local copy of the example base, changed so that two file values are out of range before
    // any option is given.
    TBaseScenario base = ExampleBase();
    base.Params.RoadLength = 499;
    base.Schedule[3].People = 5000;
    // The line is stored apart from the value and has to be set under the matching index, because
    // the message for a file value quotes it.
    base.Lines[PeopleValueIndex(3)] = 30;  // People of hour 3 read from line 30
    EXPECT_EQ(Check({}, base),
              (std::vector<std::string>{"example.Sim:5: RoadLength is 499, outside the allowed range 500 to 5000",
                                        "example.Sim:30: People of hour 3 is 5000, outside the allowed range 0 to 1000"}));
    // Hour 3 of the schedule is the column People4, since columns count from 1. Both bad file
    // values are replaced at every point, so nothing is reported.
    EXPECT_EQ(Check({{true, "RoadLength=500,600"}, {false, "People4=1"}}, base), std::vector<std::string>{});
    // A scale works on the file's 5000: 0.1 gives 500 and passes, 0.5 gives 2500 and fails. The
    // message names the option and the column, and the unscaled 5000 is not reported.
    EXPECT_EQ(Check({{false, "RoadLength=500"}, {true, "PeopleScale=0.1,0.5"}}, base),
              std::vector<std::string>{"--vary PeopleScale=0.5: People4 is 2500, outside the allowed range 0 to 1000"});
}

TEST(ExperimentPlan, ShardsCutThePairsIntoContiguousPartsThatCoverThemOnce) {
    // The totals include 0 and counts smaller than n, where some parts are empty.
    for (const uint64_t total : {0ull, 1ull, 7ull, 100ull, 1001ull}) {
        for (const uint32_t n : {1u, 2u, 3u, 7u, 100u, 1000u}) {
            uint64_t next = 0;
            for (uint32_t k = 1; k <= n; ++k) {
                const TPairRange part = ShardPairs(total, k, n);
                // Each part must start where the one before it ended, which rules out gaps and
                // overlaps; the check after the loop makes the last part end at the total.
                ASSERT_EQ(part.First, next) << total << " " << k << "/" << n;
                // Part k starts at (k - 1) x total / n, rounded down. For 7 pairs in 3 parts the
                // starts are 0, 2 and 4, so the parts hold 2, 2 and 3.
                ASSERT_EQ(part.First, (k - 1) * total / n);
                // Equality is allowed because a part may be empty: 1 pair in 3 parts gives 0 to 0,
                // 0 to 0 and 0 to 1.
                ASSERT_LE(part.First, part.End);
                next = part.End;
            }
            ASSERT_EQ(next, total);
        }
    }
    // Sizes where (k - 1) T would not fit 64 bits.
    const uint64_t total = 100000ull * 4294967295ull;
    const TPairRange last = ShardPairs(total, 100000, 100000);
    EXPECT_EQ(last.End, total);
    EXPECT_EQ(last.First, 99999ull * 4294967295ull);
    EXPECT_EQ(ShardPairs(total, 2, 3).First, total / 3);
    // The total is a multiple of 100000, so every part has 4294967295 pairs and part 77777 starts
    // after 77776 of them.
    EXPECT_EQ(ShardPairs(total, 77777, 100000).First, 77776ull * 4294967295ull);
}
