// The facade as one process sees it, each case in a child process of its own so that a crash, a
// hang or a broken singleton fails that case and nothing after it: concurrent first calls,
// deletion and re-creation of the instance, the third tintrate overload's bound on its second
// vector, a Munsell search that must end, a specimen whose data kind changes, and the report of
// whether a user illuminant reached the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "platform/HostFolder.h"
#include "refdata/ChildProcess.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::kInvalidValue;
using tintrate::kUnsetValue;
using tintrate::testing::runInChild;

using enginetest::ListIterator;
using enginetest::spectrum;

constexpr int kD65 = 4;
constexpr int kL = 11101;      // L* under condition 1
constexpr int kX = 11001;      // X under condition 1
constexpr int kRefl450 = 450;  // reflectance at 450 nm
constexpr unsigned kHangSeconds = 60;

/// A facade with 2°/D65 and a target of two 43-point records.
TintrateControl* facadeWithTarget() {
  TintrateControl* control = TintrateControl::getTintrateControl();
  ListIterator observers({2}), illuminants({kD65});
  control->setObserverAndIlluminant(&observers, &illuminants);
  control->setTargetData(1, 10, 360, 780, 0, spectrum(0.0), 0, spectrum(20.0));
  return control;
}

double value(TintrateControl* control, int isTarget, int record, int id) {
  std::vector<ItemValue> items{{id, kUnsetValue}};
  control->tintrate(isTarget, record, items);
  return items[0].value;
}

// Threads that ask for the facade at the same moment, in a process that has none yet, all get
// the one instance.
TEST(FacadeProcess, ConcurrentFirstCallsBuildOneInstance) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 5;
  const std::string ended = runInChild([] {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      delete TintrateControl::getTintrateControl();  // none exists afterwards
      const std::vector<TintrateControl*> got = tintrate::testing::runTogether(
          kThreads, [] { return TintrateControl::getTintrateControl(); });
      for (TintrateControl* control : got) EXPECT_EQ(control, got[0]);
      EXPECT_EQ(TintrateControl::getTintrateControl(), got[0]);
    }
  });
  EXPECT_EQ(ended, "");
}

// Deleting the instance clears the singleton: the next call builds a new facade with the
// defaults, not the deleted one (whose use would read freed memory or crash).
TEST(FacadeProcess, DeletedInstanceIsReplacedByANewOne) {
  const std::string ended = runInChild([] {
    TintrateControl* first = TintrateControl::getTintrateControl();
    float kL0 = 0, kC0 = 0, kH0 = 0;
    first->getDeltaE94(kL0, kC0, kH0);  // the defaults
    first->setDeltaE94(2.5f, 3.5f, 4.5f);
    delete first;
    TintrateControl* second = TintrateControl::getTintrateControl();
    ASSERT_NE(second, nullptr);
    float kL1 = 0, kC1 = 0, kH1 = 0;
    second->getDeltaE94(kL1, kC1, kH1);
    EXPECT_EQ(kL1, kL0);
    EXPECT_EQ(kC1, kC0);
    EXPECT_EQ(kH1, kH0);
    second = facadeWithTarget();
    EXPECT_NE(value(second, 1, 0, kL), kInvalidValue);
    EXPECT_EQ(TintrateControl::getTintrateControl(), second);
    delete second;
  });
  EXPECT_EQ(ended, "");
}

// The third overload writes record 1 only where the second vector has an element: a shorter
// (or empty, unallocated) second vector is never written past its end.
TEST(FacadeProcess, ThirdOverloadWritesOnlyWithinTheSecondVector) {
  struct Case {
    const char* what;
    std::size_t firstSize;
    std::size_t secondSize;
  };
  const Case kCases[] = {{"empty second vector", 1, 0},
                         {"second vector one element shorter", 3, 2},
                         {"second vector of one element", 40, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string ended = runInChild([&c] {
      TintrateControl* control = facadeWithTarget();
      std::vector<ItemValue> items0(c.firstSize, ItemValue{kL, kUnsetValue});
      std::vector<ItemValue> items1;
      items1.shrink_to_fit();
      for (std::size_t i = 0; i < c.secondSize; ++i) items1.push_back({0, 5.0});
      items1.shrink_to_fit();
      control->tintrate(1, items0, items1);
      ASSERT_EQ(items1.size(), c.secondSize);
      for (const ItemValue& item : items0) EXPECT_NE(item.value, kInvalidValue);
      for (const ItemValue& item : items1) {
        EXPECT_EQ(item.id, 0);
        EXPECT_EQ(item.value, value(control, 1, 1, kL));
      }
    });
    EXPECT_EQ(ended, "");
  }
}

// The Munsell search from a colour far outside the lattice: the hue-bracket search must end
// (it looped for ever without its bound); a watchdog of many seconds detects a hang.
TEST(FacadeProcess, MunsellSearchOutsideTheLatticeEnds) {
  struct Case {
    double lch[3];
    int illuminantC;
  };
  const Case kCases[] = {{{8.75, 162.5, 324.0}, 1},
                         {{8.75, 162.5, 324.0}, 0},
                         {{50.0, 400.0, 10.0}, 1},
                         {{95.0, 250.0, 180.0}, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.lch[0] << ", " << c.lch[1] << ", " << c.lch[2] << " C " << c.illuminantC);
    const std::string ended = runInChild(
        [&c] {
          CalculateRoutine routine;
          double lch[3] = {c.lch[0], c.lch[1], c.lch[2]};
          double hvc[3] = {-1.0, -1.0, -1.0};
          const short status = routine.Cal_Munsell(lch, hvc, c.illuminantC);
          for (double v : hvc) EXPECT_TRUE(std::isfinite(v));
          if (status == 0) {
            EXPECT_EQ(hvc[0], 0.0);
            EXPECT_EQ(hvc[1], 0.0);
            EXPECT_EQ(hvc[2], 0.0);
          }
        },
        kHangSeconds);
    EXPECT_EQ(ended, "");
  }
}

// A specimen whose records are of different kinds takes the kind of the last one entered: after
// a 401-value record no 43-point reflectance of an earlier record is used (its values are the
// invalid value), and after a 43-point record the 401-value record has no reflectance.
TEST(FacadeProcess, SpecimenOfMixedDataKinds) {
  struct Case {
    const char* what;
    int kind0;
    int kind1;
    bool record0Valid;
    bool record1Valid;
  };
  const Case kCases[] = {{"43-point then 401-value record", 1, 3, false, false},
                         {"401-value then 43-point record", 3, 1, false, true},
                         {"two 43-point records", 1, 1, true, true}};
  const std::vector<double> values401(401, 50.0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string ended = runInChild([&] {
      TintrateControl* control = facadeWithTarget();
      control->clearTargetData();
      const auto add = [&](int record, int kind) {
        if (kind == 1) {
          control->addTargetData(record, 1, 10, 360, 780, 0, spectrum(10.0 * record));
        } else {
          control->addTargetData(record, 3, 1, 380, 780, 0, values401);
        }
      };
      add(0, c.kind0);
      add(1, c.kind1);
      const bool valid[2] = {c.record0Valid, c.record1Valid};
      for (int record = 0; record < 2; ++record) {
        for (int id : {kX, kL, kRefl450}) {
          const double v = value(control, 1, record, id);
          EXPECT_EQ(v != kInvalidValue, valid[record])
              << "record " << record << " id " << id << " = " << v;
          EXPECT_TRUE(std::isfinite(v));
        }
      }
    });
    EXPECT_EQ(ended, "");
  }
}

// The facade reports whether the last user illuminant reached the disk. The executable's folder
// is covered by a small private file system in the child, so nothing is written beside the test.
TEST(FacadeProcess, ReportsWhetherTheUserIlluminantWasSaved) {
  const std::string ended = runInChild([] {
    const std::string folder = tintrate::platform::hostExecutableFolder();
    ASSERT_EQ(tintrate::testing::enterPrivateMountNamespace(), "")
        << "the executable's folder cannot be covered here";
    ASSERT_EQ(tintrate::testing::mountSmallFileSystem(folder, 64 * 1024), "");
    delete TintrateControl::getTintrateControl();  // a new one on the empty folder
    TintrateControl* control = TintrateControl::getTintrateControl();
    EXPECT_FALSE(control->lastUserIlluminantSaved());  // nothing saved yet
    const std::vector<double> flat(85, 100.0);
    const std::string lock = folder + "UserIlluminant.lock";
    struct Step {
      const char* what;
      int slot;
      bool lockIsAFolder;
      bool saved;
    };
    const Step kSteps[] = {{"slot 1", 1, false, true},
                           {"slot 0", 0, false, false},
                           {"slot 2, lock file unusable", 2, true, false},
                           {"slot 3", 3, false, true}};
    for (const Step& step : kSteps) {
      SCOPED_TRACE(step.what);
      std::filesystem::remove(lock);
      if (step.lockIsAFolder) std::filesystem::create_directory(lock);
      control->setUserIlluminant(step.slot, "flat", flat.data());
      EXPECT_EQ(control->lastUserIlluminantSaved(), step.saved);
    }
    std::string name;
    control->getUserIlluminant(2, name);
    EXPECT_EQ(name, "flat");
    delete control;
    control = TintrateControl::getTintrateControl();  // reads the file again
    control->getUserIlluminant(2, name);
    EXPECT_EQ(name, "flat");  // saved with slot 3
    delete control;
  });
  EXPECT_EQ(ended, "");
}

}  // namespace
