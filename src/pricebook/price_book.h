#pragma once
// The price memory: every priced item of every proposal saved, kept in a book (an SQLite file in
// the user's data folder, or a PostgreSQL database a sales team shares), and the best previous
// price found for the items of a new proposal. Headless (Qt Core and Qt SQL only). Texts are
// Unicode here; the proposal files' Windows-1252 is converted by the caller. Failures throw
// AppError (platform/error.h) with a Portuguese sentence saying what to do.
#include "platform/error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace cotavia {

// Where one proposal's prices came from. A proposal is known by its municipality, file name and
// modality: saving it again replaces the entries recorded by the last save.
struct PriceSource {
  QString municipality;  // the proposal's header line 1 (the bidding body), blanks trimmed
  QString proposal;      // the input file's name, "P0001.KVT"
  QString modality;      // header line 3 ("Pregão Presencial 012/2026"), blanks trimmed
  QDateTime savedAt;     // when it was saved (local time)
};

// One priced item as saved. Amounts as the item panel takes them: the unit price with at most 4
// decimals, discount and surcharge (reais for the whole item) with at most 2.
struct PricedItem {
  QString item;  // item number as the proposal shows it, "0003"
  QString code;  // item code, blanks trimmed ("" when the proposal has none)
  QString description;
  QString unit;
  long double quantity = 0;
  QString brand;
  long double unitPrice = 0;
  long double discount = 0;
  long double surcharge = 0;
};

// One entry of the book: an item and where it came from.
struct PriceEntry {
  PriceSource source;
  PricedItem item;
};

// An item of a new proposal looking for a price.
struct ItemQuery {
  QString item;  // item number, "0003" (carried into the suggestion)
  QString code;
  QString description;
  QString unit;
  long double quantity = 0;  // the discount and surcharge of a price found go with the same quantity only
};

// How a suggestion was found, best first.
enum class FoundBy {
  SameMunicipalityCode,  // same municipality, same item code and unit
  CodeAndDescription,    // same code (and unit) from another municipality, description matching
  Description,           // the most similar description with the same unit (full-text search)
};
// "código (mesmo município)", "código e descrição", "descrição semelhante".
QString foundByText(FoundBy how);

// The best previous price for one item.
struct PriceSuggestion {
  ItemQuery query;   // the item it is for
  PriceEntry entry;  // the price found and its source (municipality, proposal, date)
  FoundBy how = FoundBy::SameMunicipalityCode;
  double score = 0;  // how alike the descriptions are, 0 to 1 (1: the same words); 0 for SameMunicipalityCode
};

struct SuggestOptions {
  bool onlyCodes = false;  // offer code matches only, never a description match
};

// What a history listing shows: every entry whose description (accents and case folded, any word
// order) holds the words of `search`, and whose code is `code`; empty criteria match everything.
struct HistoryQuery {
  QString search;
  QString code;
};

class PriceBookBackend;

class PriceBook {
 public:
  PriceBook();
  ~PriceBook();
  PriceBook(const PriceBook&) = delete;
  PriceBook& operator=(const PriceBook&) = delete;

  // The book used when none is chosen: the COTAVIA_DB environment variable when set, else
  // ~/.local/share/Cotavia/precos.sqlite (the user's data folder, XDG_DATA_HOME respected).
  static QString defaultLocation();

  // Opens the book at `location`: "postgresql://user[:password]@host[:port]/base" for a
  // server, or the path of an SQLite file (created, with its folder, on first use); empty means
  // defaultLocation(). The schema is created or brought up to date. Throws AppError: a damaged
  // file, a book locked by another program, a server that cannot be reached.
  void open(const QString& location = QString());
  bool isOpen() const;
  void close();

  // Replaces every entry of the proposal `source` names with `items` (none: the proposal's
  // entries are removed), in one transaction: the book holds either the old entries or the new.
  void record(const PriceSource& source, const QList<PricedItem>& items);

  // The best previous price for each item of a proposal from `municipality`: one element per
  // query, in order, empty where nothing fits. Searches the book; nothing is copied into memory.
  QList<std::optional<PriceSuggestion>> suggest(const QString& municipality, const QList<ItemQuery>& items,
                                                const SuggestOptions& options = {});
  std::optional<PriceSuggestion> suggestOne(const QString& municipality, const ItemQuery& item,
                                            const SuggestOptions& options = {});

  // The entries matching `query`, grouped by product: ordered by description, code and unit,
  // then by date (oldest first).
  QList<PriceEntry> history(const HistoryQuery& query = {});

  // Number of entries in the book.
  qint64 entryCount();

 private:
  std::unique_ptr<PriceBookBackend> backend_;
};

}  // namespace cotavia
