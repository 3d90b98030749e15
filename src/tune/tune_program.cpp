/*
 * Runs the whole tuning: options, current settings, candidates, labelled mail, cross-validation,
 * measures, ranking, report and, if asked for, a chart. RunTune goes through these steps in order
 * and returns at the first that fails, with its outcome as the exit status. What it needs of the
 * machine comes in through the TuneEnvironment, apart from the scratch folder, which is made
 * directly in the system's temporary folder.
 */
#include "tune/tune_program.h"

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/buffered_file_writer.h"
#include "platform/file_replacement.h"
#include "platform/output_sink.h"
#include "settings/filter_settings.h"
#include "tune/candidate.h"
#include "tune/chart.h"
#include "tune/cross_validation.h"
#include "tune/labelled_mail.h"
#include "tune/measures.h"
#include "tune/progress.h"
#include "tune/report.h"
#include "tune/tune_options.h"

namespace brenwick {
namespace {

// How many names the scratch folder tries before giving up.
constexpr int ScratchAttempts = 100;

// A folder of its own in the system's temporary folder, removed with this
// object: where a fold's dictionary goes when its training cleanses.
class ScratchFolder {
 public:
  // Failure shows as an empty path_, so callers have to ask Made() before using Path().
  ScratchFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device seed;
    for (int attempt = 0; attempt < ScratchAttempts; ++attempt) {
      const std::filesystem::path candidate = base / ("brenwick-tune-" + std::to_string(seed()));
      // False without an error means that the name is already taken, which is worth another
      // number; the folder is then not ours and must not be removed later. A real error ends the
      // attempts.
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
      if (error) return;
    }
  }
  // Uses the form of remove_all that reports through an error code, since an exception must not
  // leave a destructor. A folder that cannot be removed is left behind silently.
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the folder while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Checks that each folder gives every fold at least one message.
bool EnoughMessages(const LabelledMail& mail, const TuneOptions& options, OutputSink& errors) {
  const struct {
    const std::string& folder;
    size_t count;
  } folders[] = {{options.spamFolder, mail.spamCount}, {options.hamFolder, mail.HamCount()}};
  for (const auto& folder : folders) {
    // Exactly as many messages as folds is enough: 5 pass for 5 folds, 4 do not. Spam is checked
    // first, and the first folder that falls short is the one reported.
    if (folder.count >= static_cast<size_t>(options.folds)) continue;
    errors.Print(
        "brenwick-tune: \"%s\" holds %zu message%s that can be read; %d folds need at least %d\n",
        folder.folder.c_str(), folder.count, folder.count == 1 ? "" : "s", options.folds,
        options.folds);
    return false;
  }
  return true;
}

// Success is decided by Commit, after the writer has been flushed. A failed Open and a failed
// Commit share the message below, with the reason taken from the replacement.
bool WriteChart(FileSystem& files, const std::string& path, const std::string& svg,
                OutputSink& errors) {
  FileReplacement replacement(files);
  OpenedFile* file = replacement.Open(path.c_str());
  if (file != nullptr) {
    BufferedFileWriter writer(*file);
    writer.Append(svg);
    writer.Flush();
    if (replacement.Commit()) return true;
  }
  errors.Print("brenwick-tune: cannot write the chart \"%s\" (%s)\n", path.c_str(),
               replacement.ErrorText().c_str());
  return false;
}

}  // namespace

int RunTune(int argc, char** argv, const TuneEnvironment& environment) {
  OutputSink& errors = environment.errors;
  TuneOptions options;
  const std::string problem = ParseTuneOptions(argc, argv, options);
  // After a mistake the usage goes to the error sink, which keeps standard output for results;
  // when help was asked for it is the result and goes to out.
  if (!problem.empty()) {
    errors.Print("brenwick-tune: %s\n\n", problem.c_str());
    PrintTuneUsage(errors);
    return TuneUsageError;
  }
  if (options.help) {
    PrintTuneUsage(environment.out);
    return TuneSucceeded;
  }

  const FilterSettings current = ReadFilterSettings(environment.registry);
  const std::vector<Candidate> candidates = BuildCandidates(options.lists, current);
  const int32_t jobs = options.jobs > 0 ? options.jobs : environment.defaultJobs;

  LabelledMail mail;
  // The order matters: the messages are counted only once reading has succeeded and filled mail.
  if (!ReadLabelledMail(environment.files, options.spamFolder.c_str(), options.hamFolder.c_str(),
                        ReadingsOf(candidates), jobs, mail, errors) ||
      !EnoughMessages(mail, options, errors)) {
    return TuneFailed;
  }

  // Lives until RunTune returns, so the folder is there throughout the cross-validation and is
  // removed on the failing paths as well.
  ScratchFolder scratch;
  if (!scratch.Made()) {
    errors.PrintText("brenwick-tune: cannot make a folder in the temporary folder\n");
    return TuneFailed;
  }
  ProgressLine progress(environment.showProgress, environment.clock, errors);
  CrossValidationSetup setup;
  setup.folds = options.folds;
  setup.jobs = jobs;
  setup.current = current;
  setup.scratchFolder = scratch.Path();
  // The callback holds progress by reference, so progress is declared before setup and outlives
  // it.
  setup.progress = [&progress](int32_t done, int32_t total) { progress.Update(done, total); };
  std::vector<HeldOutScores> scores;
  const bool validated = CrossValidate(mail, candidates, setup, environment.registry,
                                       environment.files, scores, errors);
  // Called before the result is looked at, so the progress line is finished after a failure too.
  progress.Finish();
  if (!validated) return TuneFailed;

  std::vector<CandidateMeasures> measures;
  for (const HeldOutScores& score : scores) {
    // Measures are added in the order of scores, so one index means the same entry in both.
    measures.push_back(MeasureCandidate(score, options.maxHamLoss));
  }
  const std::vector<size_t> ranking = RankCandidates(measures);
  const ReportFacts facts{options.folds,
                          mail.spamCount,
                          mail.HamCount(),
                          options.maxHamLoss,
                          environment.registryCommand,
                          current.spamThreshold};
  // The report is printed before the chart is tried: if the chart cannot be written, the report is
  // still there, though the status is a failure.
  PrintReport(environment.out, candidates, measures, ranking, facts);
  if (!options.chartPath.empty() &&
      !WriteChart(environment.files, options.chartPath,
                  RenderChartSvg(candidates, scores, measures, ranking), errors)) {
    return TuneFailed;
  }
  return TuneSucceeded;
}

}  // namespace brenwick
