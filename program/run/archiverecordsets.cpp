// Sets and their pieces: the sets written over removable disks and discs (their parts by
// number, those past "Keep last", those of runs that did not finish, which of them a new set
// replaces), a part a change forgets known by its entry, and the pieces of split sets as
// the record notes them, with the files that still hold them.

#include "program/run/archiverecord.h"
#include "program/run/archiverecordinternal.h"

#include "platform/profile/inifile.h"
#include "platform/zip/zipsplitsink.h"

#include <algorithm>

namespace ArchiveRecord {

namespace Internal {

// True for part 2 and up of the set. Part 1 counts only when the set has an identity of its own
// that differs from the part's, so a set known by its first part's identity does not have that
// part taken for a mere piece.
bool recordedPieceOfSet(const SpannedSet &set, const QString &identity)
{
    // QMap::key() gives 0 for an identity the set does not hold, which fails both tests below.
    const int number = set.parts.key(identity);
    return number > 1 || (number == 1 && !set.identity.isEmpty() && set.identity != identity);
}

} // namespace Internal

// Numbers the identities of an archive: 0 is the archive itself, 1 and up its pieces in recorded
// order. Pieces [a, b] give {0: identity, 1: a, 2: b}; an empty identity gives an empty map.
QMap<int, QString> setIdentities(const QString &configuration, const QString &identity,
                                 const QMap<QString, QStringList> &known)
{
    QMap<int, QString> noted;
    if (identity.isEmpty())
        return noted;
    noted.insert(0, identity);
    // An entry in `known` is taken even when its list is empty; the record is loaded only when
    // there is none.
    const QStringList pieces = known.contains(identity) ? known.value(identity)
                                                        : Internal::recordPieces(IniFile::load(configuration)).value(identity);
    for (qsizetype n = 1; n <= pieces.size(); ++n)
        noted.insert(int(n), pieces[n - 1]);
    return noted;
}

// The result holds just the files whose identity still checks out, under the same numbers as
// setIdentities(). It can therefore have gaps: fewer entries than were noted means that some file
// of the set is gone or no longer matches.
QMap<int, QString> ownSet(const QString &configuration, const QString &path, const QString &identity,
                          const QMap<QString, QStringList> &known)
{
    QMap<int, QString> own;
    const QMap<int, QString> noted = setIdentities(configuration, identity, known);
    // The seals are loaded only for an archive noted without pieces; the files of a split set are
    // checked with none.
    const Seals sealed = noted.size() == 1 ? seals(configuration) : Seals();
    for (auto file = noted.cbegin(); file != noted.cend(); ++file) {
        const QString name = file.key() == 0 ? path : ZipSplitSink::splitPieceName(path, file.key());
        if (!Internal::recordedIdentityIs(name, file.value(), sealed).isEmpty())
            own.insert(file.key(), name);
    }
    return own;
}

QString onDisc(const QString &pathOnDisc)
{
    return QStringLiteral("disc:") + pathOnDisc;
}

// Keeps the record's order, in which applyParts() appends new entries at the end. setsPastKeep()
// and setsReplaced() rely on it to tell older sets from newer ones.
QList<SpannedSet> sets(const QString &configuration, const QString &set)
{
    QList<SpannedSet> found;
    for (const auto &[path, recorded] : Internal::recordSets(IniFile::load(configuration))) {
        if (path == set && !recorded.unfinished)
            found << recorded;
    }
    return found;
}

QList<SpannedSet> unfinishedParts(const QString &configuration, const QString &set)
{
    QList<SpannedSet> found;
    for (const auto &[path, recorded] : Internal::recordSets(IniFile::load(configuration))) {
        if (path == set && recorded.unfinished)
            found << recorded;
    }
    return found;
}

// Sets already marked past keep come first, then the oldest of the others beyond keepLast. With A
// marked, B, C and D not, and keepLast 2, the result is A and B. A keepLast of 0 or less gives
// nothing, not even the marked sets.
QStringList setsPastKeep(const QString &configuration, const QString &set, int keepLast)
{
    QStringList past;
    if (keepLast <= 0)
        return past;
    QStringList counted;
    for (const SpannedSet &recorded : sets(configuration, set)) {
        // Entries can share an identity: the first one met decides how the set is counted, so that
        // it takes one place only.
        if (recorded.identity.isEmpty() || past.contains(recorded.identity) || counted.contains(recorded.identity))
            continue;
        if (recorded.pastKeep)
            past << recorded.identity;
        else
            counted << recorded.identity;
    }
    // first() must not get a negative length: one counted set with keepLast 3 would ask for -2.
    return past + counted.first(std::max(qsizetype(0), counted.size() - keepLast));
}

// The marked sets and the newest unmarked one: with A marked, then B and C, the result is A and C,
// and B stays.
QStringList setsReplaced(const QString &configuration, const QString &set)
{
    QStringList replaced;
    QString newest;
    for (const SpannedSet &recorded : sets(configuration, set)) {
        if (recorded.identity.isEmpty() || replaced.contains(recorded.identity))
            continue;
        if (recorded.pastKeep)
            replaced << recorded.identity;
        else
            newest = recorded.identity;
    }
    // An identity met first unmarked and later marked is in the list already.
    if (!newest.isEmpty() && !replaced.contains(newest))
        replaced << newest;
    return replaced;
}

// Looks through the parts of every entry, whatever its path and finished or not. The sets' own
// identities are not compared.
bool ownsOnMedium(const QString &configuration, const QString &identity)
{
    if (identity.isEmpty())
        return false;
    const Internal::RecordedSets sets = Internal::recordSets(IniFile::load(configuration));
    return std::any_of(sets.cbegin(), sets.cend(), [&identity](const auto &recorded) {
        return std::find(recorded.second.parts.cbegin(), recorded.second.parts.cend(), identity) !=
               recorded.second.parts.cend();
    });
}

// `set` is the identity of the set, not its path. An empty one makes the part one of no known set.
PartOf PartOf::ofSet(const QString &set, int number, const QString &identity)
{
    PartOf part(identity);
    part.holder = set.isEmpty() ? NoKnownSet : Set;
    part.set = set;
    part.number = number;
    return part;
}

PartOf PartOf::ofNoKnownSet(int number, const QString &identity)
{
    return ofSet({}, number, identity);
}

PartOf PartOf::ofUnfinished(int number, const QString &identity)
{
    PartOf part(identity);
    part.holder = Unfinished;
    part.number = number;
    return part;
}

// Written as identity/number/entry, which fromText() reads back. A part known by its identity
// alone is written as just that, without its number.
QString PartOf::text() const
{
    if (holder == Any)
        return identity;
    const QString entry = holder == Set ? Internal::SetElement + set
                          : holder == Unfinished ? Internal::UnfinishedElement
                                                 : QStringLiteral("none");
    return identity + u'/' + QString::number(number) + u'/' + entry;
}

PartOf PartOf::fromText(const QString &text)
{
    const QString identity = text.section(u'/', 0, 0);
    const int number = text.section(u'/', 1, 1).toInt();
    // Takes all the rest of the text, so a slash within the set's identity survives.
    const QString entry = text.section(u'/', 2);
    if (entry.startsWith(Internal::SetElement))
        return ofSet(entry.mid(Internal::SetElement.size()), number, identity);
    if (entry == Internal::UnfinishedElement)
        return ofUnfinished(number, identity);
    if (entry == QStringLiteral("none"))
        return ofNoKnownSet(number, identity);
    // Text without a known entry, such as a bare identity, gives a part known by its identity
    // alone; a number in it is dropped.
    return PartOf(identity);
}

namespace {

// Whether the recorded entry `set` is the one that held `part`, which has that identity in it.
bool archiveRecordHeldBy(const SpannedSet &set, const PartOf &part)
{
    // With a number, the identity must stand at that very number; without one, anywhere in the
    // entry.
    const bool has = part.number > 0 ? set.parts.value(part.number) == part.identity : set.parts.key(part.identity, 0) > 0;
    if (!has)
        return false;
    switch (part.holder) {
    case PartOf::Set:
        return !set.unfinished && set.identity == part.set;
    case PartOf::NoKnownSet:
        return !set.unfinished && set.identity.isEmpty();
    case PartOf::Unfinished:
        return set.unfinished;
    case PartOf::Any:
        break;
    }
    return true;
}

// Forgets the one part of the entries under `path` that `part` is (see PartOf).
void archiveRecordForget(Internal::RecordedSets &sets, const QString &path, const PartOf &part)
{
    // The order in which an entry is taken for a part known by its identity alone.
    const auto rank = [](const SpannedSet &set) { return set.unfinished ? 0 : set.pastKeep ? 1 : 2; };
    SpannedSet *holder = nullptr;
    for (auto &[at, set] : sets) {
        // The strict comparison leaves the first of equally ranked entries chosen. A part known by
        // identity alone that is both in an unfinished entry and in a finished set is taken from
        // the unfinished one.
        if (at == path && archiveRecordHeldBy(set, part) && (!holder || rank(set) < rank(*holder)))
            holder = &set;
    }
    if (!holder)
        return;
    const int number = part.number > 0 ? part.number : holder->parts.key(part.identity);
    // The entry stays in the list even when this was its last part.
    holder->parts.remove(number);
}

} // namespace

QList<SpannedSet> entries(const QString &configuration, const QString &set)
{
    QList<SpannedSet> found;
    for (const auto &[path, recorded] : Internal::recordSets(IniFile::load(configuration))) {
        if (path == set)
            found << recorded;
    }
    return found;
}

bool applyParts(IniFile &configuration, const PartsChange &change)
{
    if (change.isEmpty())
        return true;
    // The steps below work on this copy of the entries, and their order matters: forgetting comes
    // before adding, so that a part both forgotten and written ends up recorded.
    Internal::RecordedSets sets = Internal::recordSets(configuration);
    // One entry a file: each part forgotten from the entry that held it, none other.
    for (const PartOf &part : change.forgotten)
        archiveRecordForget(sets, change.set, part);
    for (auto &[path, set] : sets) {
        // An empty asideBack matches only entries with nothing aside, and so changes nothing.
        if (path == change.set && set.unfinished && set.aside == change.asideBack)
            set.aside.clear();
    }
    // An unfinished run that wrote no part but left something aside still needs an entry, or the
    // record would lose track of it.
    const bool asideAlone = change.unfinished && !change.aside.isEmpty();
    if (!change.written.isEmpty() || change.pastKeep || asideAlone) {
        // The parts of a run that did not finish are an entry of their own (the same run's
        // recorded again are the same entry).
        auto found = std::find_if(sets.begin(), sets.end(), [&change](const auto &known) {
            // A finished set is matched by identity, so parts written later join it: {1: a} with
            // {2: b} written becomes {1: a, 2: b}. An unfinished entry must also agree in parts
            // and aside.
            return known.first == change.set && known.second.identity == change.identity &&
                   known.second.unfinished == change.unfinished &&
                   (!change.unfinished ||
                    (known.second.parts == change.written && known.second.aside == change.aside));
        });
        // A change that only marks a set past keep makes no entry when the set is not recorded.
        if (found == sets.end() && (!change.written.isEmpty() || asideAlone)) {
            sets.append({change.set, SpannedSet{change.identity, {}, false, change.unfinished, change.aside}});
            // append() may move the list's storage, so the iterator is taken anew.
            found = sets.end() - 1;
        }
        if (found != sets.end()) {
            // A part written again under the same number replaces the identity noted there.
            found->second.parts.insert(change.written);
            // Once set, the mark stays: no change through here clears it.
            found->second.pastKeep = found->second.pastKeep || change.pastKeep;
        }
    }
    return Internal::writeRecordSets(configuration, sets);
}

} // namespace ArchiveRecord
