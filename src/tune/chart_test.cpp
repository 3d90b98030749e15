#include "tune/chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "test_support/scratch_folder.h"
#include "tune/candidate.h"
#include "tune/held_out_scores.h"
#include "tune/measures.h"
#include "xml/xml_dom.h"

namespace brenwick {
namespace {

using testing_support::ScratchFolder;

// Modes 0, 1 and 2 twice, the current settings the weaker of mode 2.
class ChartTest : public ::testing::Test {
 protected:
  std::string Render() {
    std::vector<CandidateMeasures> measures;
    for (const HeldOutScores& one : scores_) measures.push_back(MeasureCandidate(one, limit_));
    return RenderChartSvg(candidates_, scores_, measures, RankCandidates(measures));
  }

  std::vector<Candidate> candidates_ = {
      {0, 2, 0.0005, 1, false},
      {1, 2, 0.0005, 1, false},
      {2, 2, 0.0005, 1, true},
      {2, 3, 0.05, 0, false},
  };
  double limit_ = 0.01;
  std::vector<HeldOutScores> scores_ = {
      {{90, 40, 20}, {10, 30, 50}},
      {{90, 60, 20}, {10, 30, 50}},
      {{90, 60, 45}, {10, 30, 50}},
      {{90, 80, 70}, {10, 30, 50}},
  };
};

// Loaded by the XML document service of the platform, as any XML file is.
void ExpectWellFormedPage(const std::string& svg) {
  ScratchFolder folder;
  const std::string path = folder.Path("chart.svg");
  testing_support::WriteBytes(path, svg);
  SystemFileSystem files;
  DomDocument document;
  ASSERT_EQ(CreateDomInstance(document, files), 0);
  ASSERT_TRUE(document.Load(path)) << document.ParseError().Reason();
  // The root and its attributes by text: the DOMs of the two platforms list
  // a namespace declaration differently.
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"960\" "
                      "height=\"720\"",
                      0),
            0u);
  for (const char* outside : {"<script", "href", "<!DOCTYPE", "<?xml-stylesheet"}) {
    EXPECT_EQ(svg.find(outside), std::string::npos) << outside;
  }
}

bool Holds(const std::string& svg, const std::string& text) {
  return svg.find(text) != std::string::npos;
}

TEST_F(ChartTest, DrawsBothHistogramsAndTheBestCurveOfEachMode) {
  const std::string svg = Render();
  ExpectWellFormedPage(svg);
  for (const char* group : {"<g id=\"histograms\">", "<g id=\"histogram-recommended\">",
                            "<g id=\"histogram-current\">", "<g id=\"histogram-legend\">",
                            "<g id=\"curves\">", "<g id=\"curve-legend\">", "id=\"limit\""}) {
    EXPECT_TRUE(Holds(svg, group)) << group;
  }
  // Ranked 1 (mode 2, min count 3), 2 (the current), 3 (mode 1), 4 (mode 0).
  EXPECT_TRUE(Holds(svg, ">Current settings (rank 2)</text>"));
  EXPECT_TRUE(Holds(svg, ">rank 1: mode 2 (weighted), min count 3, significance 0.05, HTML 0<"));
  EXPECT_TRUE(Holds(svg, ">rank 3: mode 1 (most frequent), min count 2,"));
  EXPECT_TRUE(Holds(svg, ">rank 4: mode 0 (extremes), min count 2,"));
  size_t curves = 0;
  for (size_t at = svg.find("<polyline"); at != std::string::npos;
       at = svg.find("<polyline", at + 1)) {
    ++curves;
  }
  EXPECT_EQ(curves, 3u);
  EXPECT_EQ(Render(), svg);
}

TEST_F(ChartTest, ShowsOneHistogramWhenTheCurrentSettingsWin) {
  candidates_[2].current = false;
  candidates_[3].current = true;
  const std::string svg = Render();
  ExpectWellFormedPage(svg);
  EXPECT_TRUE(Holds(svg, ">Recommended settings (rank 1, the current ones)</text>"));
  EXPECT_FALSE(Holds(svg, "histogram-current"));
}

// Ham lost runs from 0.01% (x 90) to 100% (x 900) over four decades, less at
// the left edge; spam caught from 0% (y 652) to 100% (y 392).
TEST_F(ChartTest, PlacesTheCurveOnTheLogarithmicHamAxis) {
  HeldOutScores spread{{90, 50}, std::vector<double>(99, 10.0)};
  spread.ham.push_back(95);
  candidates_ = {{2, 2, 0.0005, 1, true}};
  scores_ = {spread};
  // 1 of 100 ham lost reaches 5.45% at 95%, 2 of 100 7.04%.
  limit_ = 0.06;
  EXPECT_TRUE(Holds(Render(),
                    "id=\"curve-mode-2\" points=\"90.0,652.0 495.0,652.0 495.0,522.0 "
                    "495.0,392.0 900.0,392.0\""));
  // The point at the limit: 1% lost, everything caught.
  EXPECT_TRUE(Holds(Render(), "<circle cx=\"495.0\" cy=\"392.0\""));
}

TEST_F(ChartTest, WithNoCandidateIsStillAPage) {
  candidates_.clear();
  scores_.clear();
  const std::string svg = Render();
  ExpectWellFormedPage(svg);
  EXPECT_TRUE(Holds(svg, ">No settings were measured.</text>"));
}

}  // namespace
}  // namespace brenwick
