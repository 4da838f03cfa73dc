#include "report/ReportJson.h"

#include <nlohmann/json.hpp>

namespace sortilex {

namespace {

using Json = nlohmann::ordered_json;

Json listJson(const ListFigures& figures) {
  Json json;
  json["subjects"] = figures.subjects;
  Json groups = Json::array();
  for (const GroupFigure& g : figures.groups) {
    groups.push_back({{"name", g.name}, {"share", g.share}, {"count", g.count}});
  }
  json["groups"] = std::move(groups);
  Json sizes = Json::array();
  for (const BlockSizeCount& b : figures.blockSizes) {
    sizes.push_back({{"size", b.size}, {"count", b.count}});
  }
  json["block_sizes"] = std::move(sizes);
  json["max_imbalance"] = figures.maxImbalance;
  json["final_imbalance"] = figures.finalImbalance;
  json["forced_allocations"] = figures.forcedAllocations;
  const GuessFigures& g = figures.guesses;
  Json guesses;
  guesses["block_aware_realized"] = g.blockAwareRealized;
  guesses["block_aware_expected"] = g.blockAwareExpected;
  guesses["block_aware_method"] = g.blockAwareExact ? "exact" : "simulation";
  guesses["block_aware_ci95"] =
      g.blockAwareCi95 ? Json::array({g.blockAwareCi95->first, g.blockAwareCi95->second})
                       : Json(nullptr);
  guesses["unaware_realized"] = g.unawareRealized;
  guesses["baseline"] = g.baseline;
  json["guesses"] = std::move(guesses);
  return json;
}

}  // namespace

std::string reportJson(const BalanceFigures& figures) {
  Json json = listJson(figures.whole);
  Json strata = Json::array();
  for (const ListFigures& stratum : figures.strata) {
    Json entry;
    entry["stratum"] = stratum.stratum;
    entry.update(listJson(stratum));
    strata.push_back(std::move(entry));
  }
  json["strata"] = std::move(strata);
  // A name that is not valid UTF-8 gets U+FFFD for its bad bytes rather than failing the
  // whole report.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

void writeReportJson(std::ostream& out, const BalanceFigures& figures) {
  out << reportJson(figures);
}

}  // namespace sortilex
