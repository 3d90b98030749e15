/*
 * Draws the tuning results as one SVG page, written element by element into a string.
 * RenderChartSvg writes the heading, then DrawHistograms sets the band counts of the best-ranked
 * settings beside those of the current ones, and DrawCurves plots one ROC curve per calculation
 * mode. Candidates, scores and measures share one index; ranking turns a rank into that index, and
 * ranks are counted from 0 in the code but printed from 1. Later elements cover earlier ones, so
 * the order of the drawing calls is also the order of the layers.
 */
#include "tune/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classifier/score_combination.h"
#include "operations/scoring.h"
#include "platform/output_sink.h"
#include "tune/candidate.h"
#include "tune/held_out_scores.h"
#include "tune/measures.h"
#include "tune/report.h"

namespace brenwick {
namespace {

constexpr int PageWidth = 960;
constexpr int PageHeight = 720;
constexpr double PageCentre = PageWidth / 2.0;
constexpr double TitleY = 30;

// A plot's frame on the page, in pixels, y downwards.
struct Frame {
  double left;
  double top;
  double right;
  double bottom;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
};

// The histograms: up to two panels side by side, each with two title lines
// above its plot; the plot leaves room on its left for the count labels.
constexpr double PanelLefts[] = {40, 500};
// The panels span 40 to 460 and 500 to 920, which leaves 40 pixels at each side of the page and
// between them.
constexpr double PanelWidth = 420;
constexpr double PanelTitleY = 62;
constexpr double PanelSubtitleY = 80;
constexpr double HistogramLabelRoom = 50;
constexpr double HistogramTop = 100;
constexpr double HistogramBottom = 290;
// Lies below the axis caption, whose baseline is at HistogramBottom + 30 = 320.
constexpr double HistogramLegendY = 345;
// Within a band's slot: a gap, the spam bar, a gap, the ham bar.
constexpr double BarGap = 4;
// With ten bands a slot is (420 - 50) / 10 = 37 pixels wide, and 4 + 13 + 4 + 13 = 34 of them are
// taken; bars two pixels wider would run past the slot.
constexpr double BarWidth = 13;
constexpr int32_t MaximumPercentage = 100;
// The count axis reaches at least this far (a power of ten).
constexpr double SmallestCountTop = 10;

// The curves' plot: ham lost over HamLostDecades decades up to all of it;
// less than LeftEdgeShare, none included, is drawn at the left edge.
constexpr double CurvesTitleY = 378;
// 810 pixels wide and 260 high, so each of the four decades takes 202.5 pixels.
constexpr Frame CurveFrame{90, 392, 900, 652};
constexpr double LeftEdgeShare = 0.0001;
// Tied to LeftEdgeShare: 0.0001 times ten to the fourth is 1, so the right edge means all ham
// lost. Change both together.
constexpr int HamLostDecades = 4;
constexpr int SpamCaughtTicks = 5;  // 0%, 20% ... 100%
constexpr double LegendRowHeight = 18;
constexpr double LegendMargin = 10;
constexpr double LegendWidth = 520;
constexpr double PointRadius = 4;

constexpr const char* SpamColour = "#c0392b";
constexpr const char* HamColour = "#2471a3";
constexpr const char* GridColour = "#dddddd";
constexpr const char* AxisColour = "#333333";
constexpr const char* LimitColour = "#777777";
// One per calculation mode drawn, in the order of their best ranks.
constexpr const char* ModeColours[] = {"#1b9e77", "#d95f02", "#7570b3",
                                       "#e7298a", "#66a61e", "#a6761d"};

// The index wraps, so a seventh curve would take the first colour again instead of reading past
// the array.
const char* ModeColour(size_t drawn) { return ModeColours[drawn % std::size(ModeColours)]; }

// Text as element content: the markup characters as references.
std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // Quotes pass through unchanged, so the result belongs between tags and not inside an
    // attribute value.
    escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  }
  return escaped;
}

// The elements the page is drawn with; every figure written with one decimal.
class Svg {
 public:
  // The page's root element, its title and a white ground.
  void Begin(const std::string& title) {
    out_.Print(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%d\" height=\"%d\" "
        "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\">\n",
        PageWidth, PageHeight, PageWidth, PageHeight);
    out_.Print("<title>%s</title>\n", XmlEscaped(title).c_str());
    // The ground has to be the first shape, since SVG paints in document order and it would hide
    // whatever came before it.
    Rect(0, 0, PageWidth, PageHeight, "#ffffff");
  }
  // The last call on a page. The class does not track nesting, so each Open and OpenTurned must
  // have had its Close by then.
  std::string End() {
    out_.PrintText("</svg>\n");
    return out_.Take();
  }
  void Open(const char* id) { out_.Print("<g id=\"%s\">\n", id); }
  // A group whose content reads upwards, from (x, y).
  void OpenTurned(double x, double y) {
    // Inside the group (x, y) is the origin, so callers place their text at 0, 0.
    out_.Print("<g transform=\"translate(%.1f,%.1f) rotate(-90)\">\n", x, y);
  }
  void Close() { out_.PrintText("</g>\n"); }
  void Line(double x1, double y1, double x2, double y2, const char* colour,
            const char* extra = "") {
    // extra follows the closing quote of the stroke attribute directly and is written as it
    // stands, so it must begin with a space and be valid attribute text.
    out_.Print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"%s/>\n", x1, y1,
               x2, y2, colour, extra);
  }
  void Rect(double x, double y, double width, double height, const char* fill,
            const char* extra = "") {
    out_.Print("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"%s/>\n", x, y,
               width, height, fill, extra);
  }
  void Circle(double x, double y, double radius, const char* fill) {
    out_.Print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\"/>\n", x, y, radius, fill);
  }
  // anchor: "start", "middle" or "end".
  void Text(double x, double y, const char* anchor, int size, std::string_view text,
            const char* extra = "") {
    out_.Print("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" font-size=\"%d\"%s>%s</text>\n", x,
               y, anchor, size, extra, XmlEscaped(text).c_str());
  }
  void Polyline(const std::string& points, const char* colour, const char* id) {
    out_.Print(
        "<polyline id=\"%s\" points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>\n", id,
        points.c_str(), colour);
  }

 private:
  StringSink out_;
};

const char* MethodName(int32_t calculationMode) {
  // Without a default label, compilers that check enum switches can point out a method that has no
  // name here; Weighted breaks out to the shared return.
  switch (MethodOfMode(calculationMode)) {
    case CombinationMethod::Extremes:
      return "extremes";
    case CombinationMethod::Frequent:
      return "most frequent";
    case CombinationMethod::ChiSquare:
      return "chi-square";
    case CombinationMethod::Weighted:
      break;
  }
  return "weighted";
}

// Serves both the histogram subtitles and the curve legend; the chart's tests look for this exact
// wording.
std::string SettingsText(const Candidate& candidate) {
  StringSink text;
  text.Print("mode %d (%s), min count %d, significance %s, HTML %d", candidate.calculationMode,
             MethodName(candidate.calculationMode), candidate.minimumTokenCount,
             SignificanceText(candidate.purgeSignificance).c_str(), candidate.processHtml);
  return text.Take();
}

// The count axis runs from 0 to top by log(1 + count), so that one message
// shows beside thousands and 0 sits on the base line.
double CountHeight(size_t count, double top) {
  // With top 10, a count of 1 is 190 * log(2) / log(11), about 55 pixels high, and a count of 10
  // fills all 190. The top must be above 0, or the divisor would be zero; CountTop gives at least
  // 10.
  return (HistogramBottom - HistogramTop) * std::log10(1.0 + static_cast<double>(count)) /
         std::log10(1.0 + top);
}

// The smallest power of ten at or above every count shown.
double CountTop(const std::vector<const CandidateMeasures*>& shown) {
  size_t most = 0;
  for (const CandidateMeasures* measures : shown) {
    for (const size_t count : measures->spamBands) most = std::max(most, count);
    for (const size_t count : measures->hamBands) most = std::max(most, count);
  }
  // A largest count of 250 takes the top from 10 through 100 to 1000; a largest count of 10 or
  // less, even 0, leaves it at 10.
  double top = SmallestCountTop;
  while (top < static_cast<double>(most)) top *= 10;
  return top;
}

// Draws one panel from back to front: grid lines, bars, then the axes over the feet of the bars.
// The caller supplies countTop so that two panels can share a scale, and it must be a power of ten
// for the last tick to land on the top of the frame.
void DrawHistogram(Svg& svg, double panelLeft, const char* id, const std::string& title,
                   const Candidate& candidate, const CandidateMeasures& measures, double countTop) {
  const Frame frame{panelLeft + HistogramLabelRoom, HistogramTop, panelLeft + PanelWidth,
                    HistogramBottom};
  svg.Open(id);
  svg.Text(panelLeft + PanelWidth / 2, PanelTitleY, "middle", 13, title, " font-weight=\"bold\"");
  svg.Text(panelLeft + PanelWidth / 2, PanelSubtitleY, "middle", 11, SettingsText(candidate));
  // Multiplying cannot leave 0, so the first step goes to 1 by hand: a top of 100 gives the ticks
  // 0, 1, 10 and 100.
  for (double tick = 0; tick <= countTop; tick = tick == 0 ? 1 : tick * 10) {
    const double y = frame.bottom - CountHeight(static_cast<size_t>(tick), countTop);
    svg.Line(frame.left, y, frame.right, y, GridColour);
    // Text is placed by its baseline, so 4 pixels down roughly centres the label on its line.
    svg.Text(frame.left - 6, y + 4, "end", 10, FormatText("%.0f", tick));
  }
  const double slot = frame.Width() / VerifyBandCount;
  for (int32_t band = 0; band < VerifyBandCount; ++band) {
    const double x = frame.left + slot * band;
    const size_t spam = measures.spamBands[static_cast<size_t>(band)];
    const size_t ham = measures.hamBands[static_cast<size_t>(band)];
    const double spamHeight = CountHeight(spam, countTop);
    const double hamHeight = CountHeight(ham, countTop);
    // An empty band gets no element at all, rather than a bar of zero height.
    if (spam > 0) svg.Rect(x + BarGap, frame.bottom - spamHeight, BarWidth, spamHeight, SpamColour);
    if (ham > 0) {
      // The ham bar starts 4 + 13 + 4 = 21 pixels into the slot, whether or not a spam bar was
      // drawn.
      svg.Rect(x + 2 * BarGap + BarWidth, frame.bottom - hamHeight, BarWidth, hamHeight, HamColour);
    }
  }
  // The bands' edges, 0 to 100 in tens.
  for (int32_t edge = 0; edge <= VerifyBandCount; ++edge) {
    // There is one more edge than there are bands, and the last falls on the right end of the
    // frame.
    const double x = frame.left + slot * edge;
    svg.Line(x, frame.bottom, x, frame.bottom + 4, AxisColour);
    // The product is taken before the integer division: edge 3 of ten gives 300 / 10 = 30, while
    // dividing first would give 0.
    svg.Text(x, frame.bottom + 15, "middle", 10,
             FormatText("%.0f", static_cast<double>(edge * MaximumPercentage / VerifyBandCount)));
  }
  svg.Line(frame.left, frame.bottom, frame.right, frame.bottom, AxisColour);
  svg.Line(frame.left, frame.top, frame.left, frame.bottom, AxisColour);
  svg.Text(frame.left + frame.Width() / 2, frame.bottom + 30, "middle", 11,
           "spam percentage, in the bands of brenwick -v");
  svg.OpenTurned(panelLeft + 10, (frame.top + frame.bottom) / 2);
  svg.Text(0, 0, "middle", 11, "messages (log scale)");
  svg.Close();
  svg.Close();
}

// Needs a ranking with at least one entry, because it reads the front; RenderChartSvg sees to
// that.
void DrawHistograms(Svg& svg, const std::vector<Candidate>& candidates,
                    const std::vector<CandidateMeasures>& measures,
                    const std::vector<size_t>& ranking) {
  const size_t best = ranking.front();
  const auto current =
      std::find_if(ranking.begin(), ranking.end(), [&](size_t i) { return candidates[i].current; });
  // False when the best candidate is the current one and also when no candidate is marked current;
  // either way only the left panel is drawn.
  const bool currentApart = current != ranking.end() && *current != best;
  std::vector<const CandidateMeasures*> shown{&measures[best]};
  if (currentApart) shown.push_back(&measures[*current]);
  // One top for both panels, so that bars of equal height mean equal counts across them.
  const double countTop = CountTop(shown);

  svg.Open("histograms");
  DrawHistogram(svg, PanelLefts[0], "histogram-recommended",
                candidates[best].current ? "Recommended settings (rank 1, the current ones)"
                                         : "Recommended settings (rank 1)",
                candidates[best], measures[best], countTop);
  if (currentApart) {
    StringSink title;
    // The distance from the start of the ranking is the rank from 0; one is added for the reader.
    title.Print("Current settings (rank %zu)", static_cast<size_t>(current - ranking.begin()) + 1);
    DrawHistogram(svg, PanelLefts[1], "histogram-current", title.Take(), candidates[*current],
                  measures[*current], countTop);
  }
  svg.Open("histogram-legend");
  svg.Rect(PageCentre - 70, HistogramLegendY - 10, 12, 12, SpamColour);
  svg.Text(PageCentre - 52, HistogramLegendY, "start", 11, "spam");
  svg.Rect(PageCentre + 10, HistogramLegendY - 10, 12, 12, HamColour);
  svg.Text(PageCentre + 28, HistogramLegendY, "start", 11, "ham");
  svg.Close();
  svg.Close();
}

double HamLostX(double share) {
  // Keeps a share of 0 away from the logarithm, which would be minus infinity. Written as a
  // negation so that a NaN also ends up at the left edge.
  if (!(share > LeftEdgeShare)) return CurveFrame.left;
  // A share of 0.01 is two decades above the edge: 90 + 810 * 2 / 4 = 495.
  return CurveFrame.left + CurveFrame.Width() * std::log10(share / LeftEdgeShare) / HamLostDecades;
}

// Page y grows downwards, so the share is taken off the bottom: half the spam caught is 652 - 130
// = 522.
double SpamCaughtY(double share) { return CurveFrame.bottom - CurveFrame.Height() * share; }

void DrawCurveAxes(Svg& svg, double maxHamLoss) {
  double share = LeftEdgeShare;
  // The shares 0.0001, 0.001, 0.01, 0.1 and 1 fall at x 90, 292.5, 495, 697.5 and 900.
  for (int decade = 0; decade <= HamLostDecades; ++decade, share *= 10) {
    const double x = HamLostX(share);
    svg.Line(x, CurveFrame.top, x, CurveFrame.bottom, GridColour);
    svg.Text(x, CurveFrame.bottom + 16, "middle", 10, PercentText(share));
  }
  for (int tick = 0; tick <= SpamCaughtTicks; ++tick) {
    // The cast keeps the division from being an integer one, which would give 0 for every tick but
    // the last.
    const double caught = static_cast<double>(tick) / SpamCaughtTicks;
    const double y = SpamCaughtY(caught);
    svg.Line(CurveFrame.left, y, CurveFrame.right, y, GridColour);
    svg.Text(CurveFrame.left - 6, y + 4, "end", 10, PercentText(caught));
  }
  svg.Line(CurveFrame.left, CurveFrame.bottom, CurveFrame.right, CurveFrame.bottom, AxisColour);
  svg.Line(CurveFrame.left, CurveFrame.top, CurveFrame.left, CurveFrame.bottom, AxisColour);
  svg.Text(CurveFrame.left + CurveFrame.Width() / 2, CurveFrame.bottom + 34, "middle", 11,
           "ham lost (log scale; less than 0.01% at the left edge)");
  svg.OpenTurned(CurveFrame.left - 52, (CurveFrame.top + CurveFrame.bottom) / 2);
  svg.Text(0, 0, "middle", 11, "spam caught");
  svg.Close();

  // A limit above 1 would put the line outside the frame, so the position is capped; the label
  // below still shows the limit as given.
  const double x = HamLostX(std::min(maxHamLoss, 1.0));
  svg.Line(x, CurveFrame.top, x, CurveFrame.bottom, LimitColour,
           " stroke-dasharray=\"6,4\" id=\"limit\"");
  svg.Text(x + 4, CurveFrame.top + 12, "start", 10, "limit " + PercentText(maxHamLoss));
}

// The points of a curve as the page draws them; a point that falls on the
// pixel of the one before adds nothing and is left out.
std::string CurvePoints(const std::vector<RocPoint>& curve) {
  std::string points;
  std::string previous;
  for (const RocPoint& point : curve) {
    StringSink text;
    text.Print("%.1f,%.1f", HamLostX(point.hamLost), SpamCaughtY(point.spamCaught));
    std::string pair = text.Take();
    // Compared as printed, after rounding to one decimal: shares of 0 and 0.00005 at the same
    // height both become x 90.0 and leave one point. Only neighbours are compared, so a curve's
    // shape is kept.
    if (pair == previous) continue;
    if (!points.empty()) points += ' ';
    points += pair;
    previous = std::move(pair);
  }
  return points;
}

// The best-ranked candidate of each calculation mode: their ranks, best first.
std::vector<size_t> BestOfEachMode(const std::vector<Candidate>& candidates,
                                   const std::vector<size_t>& ranking) {
  // Holds ranks, not candidate indices, so callers go through ranking once more. With modes 2, 2,
  // 1, 0 in rank order the result is 0, 2, 3.
  std::vector<size_t> ranks;
  for (size_t rank = 0; rank < ranking.size(); ++rank) {
    const int32_t mode = candidates[ranking[rank]].calculationMode;
    // Ranks are visited best first, so the first candidate met of a mode is its best and later
    // ones are skipped.
    const bool seen = std::any_of(ranks.begin(), ranks.end(), [&](size_t earlier) {
      return candidates[ranking[earlier]].calculationMode == mode;
    });
    if (!seen) ranks.push_back(rank);
  }
  return ranks;
}

// In the plot's lower right, which a curve leaves empty unless its settings
// are hardly better than chance; drawn over the curves.
void DrawCurveLegend(Svg& svg, const std::vector<Candidate>& candidates,
                     const std::vector<size_t>& ranking, const std::vector<size_t>& ranks) {
  const double rows = static_cast<double>(ranks.size());
  // The box grows upwards from 10 pixels above the axis: three rows give a top of 652 - 10 - 54 =
  // 588.
  const double top = CurveFrame.bottom - LegendMargin - LegendRowHeight * rows;
  const double left = CurveFrame.right - LegendMargin - LegendWidth;
  svg.Open("curve-legend");
  svg.Rect(left, top, LegendWidth, LegendRowHeight * rows, "#ffffff", " stroke=\"#bbbbbb\"");
  for (size_t i = 0; i < ranks.size(); ++i) {
    // The half row puts the sample line in the middle of its row; the label's baseline is 4 pixels
    // lower.
    const double y = top + LegendRowHeight * (static_cast<double>(i) + 0.5);
    // i must count through ranks in the same order as in DrawCurves, or the colours would name the
    // wrong curves.
    svg.Line(left + 8, y, left + 32, y, ModeColour(i), " stroke-width=\"2\"");
    StringSink label;
    label.Print("rank %zu: %s", ranks[i] + 1, SettingsText(candidates[ranking[ranks[i]]]).c_str());
    svg.Text(left + 40, y + 4, "start", 11, label.Take());
  }
  svg.Close();
}

void DrawCurves(Svg& svg, const std::vector<Candidate>& candidates,
                const std::vector<HeldOutScores>& scores,
                const std::vector<CandidateMeasures>& measures, const std::vector<size_t>& ranking,
                double maxHamLoss) {
  const std::vector<size_t> ranks = BestOfEachMode(candidates, ranking);
  svg.Open("curves");
  svg.Text(PageCentre, CurvesTitleY, "middle", 13,
           "Spam caught against ham lost: the best settings of each calculation mode",
           " font-weight=\"bold\"");
  // Drawn first so that the grid and the limit line lie beneath the curves.
  DrawCurveAxes(svg, maxHamLoss);
  for (size_t i = 0; i < ranks.size(); ++i) {
    // Two steps: ranks[i] is a rank, and ranking turns it into the index shared by candidates,
    // scores and measures.
    const size_t index = ranking[ranks[i]];
    const char* colour = ModeColour(i);
    StringSink id;
    // Each mode occurs once in ranks, so the ids stay unique within the page.
    id.Print("curve-mode-%d", candidates[index].calculationMode);
    svg.Polyline(CurvePoints(RocCurve(scores[index])), colour, id.Take().c_str());
    const Catch& atLimit = measures[index].atLimit;
    // The dot comes from the measures at the limit, not from the curve's points, with the ham
    // count turned into a share for the axis.
    svg.Circle(HamLostX(ShareOf(atLimit.hamLost, measures[index].hamCount)),
               SpamCaughtY(atLimit.caughtShare), PointRadius, colour);
  }
  // Has to follow the loop, since its white box is meant to cover any curve that passes behind it.
  DrawCurveLegend(svg, candidates, ranking, ranks);
  svg.Close();
}

}  // namespace

std::string RenderChartSvg(const std::vector<Candidate>& candidates,
                           const std::vector<HeldOutScores>& scores,
                           const std::vector<CandidateMeasures>& measures,
                           const std::vector<size_t>& ranking) {
  // Every candidate was measured on the same mail at the same limit.
  const CandidateMeasures none;
  // With nothing ranked, the heading is written from a default CandidateMeasures instead of
  // reading the front of an empty vector.
  const CandidateMeasures& first = ranking.empty() ? none : measures[ranking.front()];
  StringSink title;
  title.Print("Cross-validated on %zu spam and %zu ham messages, ham loss limit %s",
              first.spamCount, first.hamCount, PercentText(first.atLimit.hamLossLimit).c_str());
  // Used twice, as the document's title element and as the visible heading.
  const std::string heading = title.Take();
  Svg svg;
  svg.Begin(heading);
  svg.Text(PageCentre, TitleY, "middle", 18, heading, " font-weight=\"bold\"");
  // Must be tested before drawing, because DrawHistograms takes the front of the ranking; an empty
  // one still yields a complete page with a notice.
  if (ranking.empty()) {
    svg.Text(PageCentre, PageHeight / 2.0, "middle", 14, "No settings were measured.");
  } else {
    DrawHistograms(svg, candidates, measures, ranking);
    DrawCurves(svg, candidates, scores, measures, ranking, first.atLimit.hamLossLimit);
  }
  return svg.End();
}

}  // namespace brenwick
