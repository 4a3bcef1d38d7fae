/*
 * Keeps the project list both in AppState and in a compact JSON file, projects.json, under the
 * application data folder. The constructor loads the file, selects the most recently used project,
 * then refreshes each path from its bookmark. select, add and updateSelected change the list in
 * AppState and save it whole; select and add also stamp the time and reorder the list newest
 * first. A file that cannot be decoded is kept, either copied or moved aside, before any save
 * writes over it, and saves are refused while that cannot be done. Dates are seconds since
 * 2001-01-01 UTC, held as doubles.
 */
#include "engine/projects/projectstore.h"

#include "engine/state/appstate.h"
#include "platform/bookmark.h"
#include "engine/core/enginelogging.h"
#include "platform/outsidefile.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>

namespace kestrival {

namespace {
const QString keyId = QStringLiteral("id");
const QString keyBookmark = QStringLiteral("pathBookmark");
const QString keyPath = QStringLiteral("path");
const QString keyFlavor = QStringLiteral("flavor");
const QString keyTarget = QStringLiteral("target");
const QString keyLastUsed = QStringLiteral("lastUsed");

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the epoch of the file's dates.
constexpr double referenceDateOffset = 978307200.0;

// Any other form, braced or short, gives none, and decode then refuses the whole document.
std::optional<QUuid> parseUuid(const QString &text)
{
    // QUuid also takes braced and shorter forms; the file holds the plain 36-character form only.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

// For example "QQ==" passes and decodes to the single byte 0x41, while "QQ" is refused for its
// missing padding. The pattern admits only ASCII, so the Latin-1 conversion below loses nothing.
std::optional<QByteArray> parseBase64(const QString &text)
{
    // Standard alphabet with its padding; no white space, no URL-safe letters, no missing '='.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?")));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decoded.decoded;
}

// Five projects fit in a few kilobytes; a list file beyond this is no list Kestrival wrote, and
// reading it would hold up the start.
constexpr qint64 maxListBytes = 1024 * 1024;

// Gives -1 when no project has the id, and the first index when several share it.
qsizetype indexOf(const QList<ProjectInfo> &projects, const QUuid &id)
{
    const auto it = std::find_if(projects.cbegin(), projects.cend(), [&](const ProjectInfo &p) { return p.id == id; });
    return it == projects.cend() ? -1 : it - projects.cbegin();
}

// Absent and null both mean none; any other type than a string fails the whole document.
bool readOptionalText(const QJsonObject &object, const QString &key, std::optional<QString> *out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out->reset();
        return true;
    }
    if (!value.isString())
        return false;
    *out = value.toString();
    return true;
}
} // namespace

// A null clock falls back to currentTime. load runs first so that refreshPaths works on the loaded
// list; any save refreshPaths makes then deals with an unreadable file before writing.
ProjectStore::ProjectStore(AppState &state, const QString &appDataDir, BookmarkService &bookmarks, Clock clock)
    : m_state(state)
    , m_bookmarks(bookmarks)
    , m_clock(clock ? std::move(clock) : Clock(&ProjectStore::currentTime))
    , m_filePath(QDir(appDataDir).filePath(QStringLiteral("projects.json")))
{
    load();
    refreshPaths();
}

double ProjectStore::currentTime()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    // Microseconds are taken so the fraction survives: a Unix time of 978307260.5 s gives 60.5.
    return double(sinceEpoch.count()) / 1e6 - referenceDateOffset;
}

QByteArray ProjectStore::encode(const QList<ProjectInfo> &projects)
{
    QJsonArray array;
    for (const ProjectInfo &project : projects) {
        QJsonObject object;
        // Written uppercase without braces, the 36-character form parseUuid accepts on reading.
        object.insert(keyId, project.id.toString(QUuid::WithoutBraces).toUpper());
        object.insert(keyBookmark, QString::fromLatin1(project.pathBookmark.toBase64()));
        object.insert(keyPath, project.path);
        if (project.flavor)
            object.insert(keyFlavor, *project.flavor);
        if (project.target)
            object.insert(keyTarget, *project.target);
        object.insert(keyLastUsed, project.lastUsed);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// All or nothing: one element with a wrong type, a bad id or bad base64 makes the whole document
// none. It is then kept aside rather than partly loaded. id, pathBookmark, path and lastUsed are
// required; flavor and target may be absent or null.
std::optional<QList<ProjectInfo>> ProjectStore::decode(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;

    QList<ProjectInfo> projects;
    const QJsonArray array = document.array();
    projects.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(keyId);
        const QJsonValue bookmark = object.value(keyBookmark);
        const QJsonValue path = object.value(keyPath);
        const QJsonValue lastUsed = object.value(keyLastUsed);
        // lastUsed must be a JSON number; a string holding digits is refused.
        if (!id.isString() || !bookmark.isString() || !path.isString() || !lastUsed.isDouble())
            return std::nullopt;

        ProjectInfo project;
        const auto uuid = parseUuid(id.toString());
        const auto bytes = parseBase64(bookmark.toString());
        if (!uuid || !bytes)
            return std::nullopt;
        project.id = *uuid;
        project.pathBookmark = *bytes;
        project.path = path.toString();
        project.lastUsed = lastUsed.toDouble();
        if (!readOptionalText(object, keyFlavor, &project.flavor) || !readOptionalText(object, keyTarget, &project.target))
            return std::nullopt;
        projects.append(project);
    }
    return projects;
}

// Newest first; the stable sort keeps ties in their prior order, so times 30, 10, 30 become the
// first 30, the second 30, then 10.
void ProjectStore::sortByLastUsed(QList<ProjectInfo> &projects)
{
    std::stable_sort(projects.begin(), projects.end(),
                     [](const ProjectInfo &a, const ProjectInfo &b) { return a.lastUsed > b.lastUsed; });
}

void ProjectStore::load()
{
    // Creates the folder so that later saves can write; a failure here is not checked.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());

    const OutsideFile::Result file = OutsideFile::check(m_filePath, maxListBytes, true);
    switch (file.outcome) {
    case OutsideFile::Outcome::missing:
        break;
    case OutsideFile::Outcome::fit:
        // Sorted before it is stored, so the first project is the most recent one and becomes the
        // selection below.
        if (auto projects = decode(file.bytes)) {
            sortByLastUsed(*projects);
            m_state.setProjects(*projects);
        } else {
            qCWarning(lcProjects) << "project list could not be read; a copy is kept beside it at the next save";
            // The file stays in place; only its bytes are kept, and the next save writes a copy of
            // them before writing over the file.
            m_setAside = SetAside::copyBytes;
            m_undecodedBytes = file.bytes;
        }
        break;
    case OutsideFile::Outcome::notAFile:
    case OutsideFile::Outcome::tooLarge:
    case OutsideFile::Outcome::unreadable:
        // A node that is not a file, is too large or cannot be read is moved aside at once
        // instead.
        setAsideUnreadableList(file.reason);
        break;
    }

    const QList<ProjectInfo> &projects = m_state.projects();
    // Also runs when the file is missing or set aside, leaving no selection when the list is
    // empty.
    m_state.setSelectedProjectID(projects.isEmpty() ? std::nullopt : std::optional<QUuid>(projects.first().id));
}

void ProjectStore::setAsideUnreadableList(const QString &reason)
{
    // Moved at once, before any save could write over it: it is most likely the user's list.
    const OutsideFile::Kept kept = OutsideFile::setAside(m_filePath);
    // No error and no new name means no file was there to move.
    if (kept.error.isEmpty() && kept.keptAs.isEmpty())
        return; // gone meanwhile
    if (kept.error.isEmpty()) {
        qCWarning(lcProjects) << m_filePath << "could not be read:" << reason << "- moved to" << kept.keptAs;
        m_state.appendLog(QStringLiteral("The project list %1 could not be read (%2); it was moved to %3")
                              .arg(m_filePath, reason, kept.keptAs));
        return;
    }
    const QString backupPath = OutsideFile::backupPath(m_filePath);
    qCWarning(lcProjects) << m_filePath << "could not be read:" << reason << "- nor moved to" << backupPath << kept.error;
    m_state.appendLog(QStringLiteral("The project list %1 could not be read (%2) nor moved to %3 (%4); "
                                     "it will not be written over")
                          .arg(m_filePath, reason, backupPath, kept.error));
    // Only a failed move is remembered; every later save tries the move again and writes nothing
    // until it succeeds.
    m_setAside = SetAside::moveNode;
}

void ProjectStore::refreshPaths()
{
    bool changed = false;
    // The list is read from state on each pass because setProjects replaces it; the size never
    // changes here, so index i stays valid.
    for (qsizetype i = 0; i < m_state.projects().size(); ++i) {
        const ProjectInfo project = m_state.projects().at(i);
        const auto resolved = m_bookmarks.resolve(project.pathBookmark);
        // An unresolvable or stale bookmark leaves the recorded path as it is.
        if (!resolved || resolved->stale)
            continue;
        // Access is started and stopped in pairs for each resolved bookmark, whether or not the
        // path changed.
        m_bookmarks.startAccessing(resolved->path);
        if (resolved->path != project.path) {
            QList<ProjectInfo> projects = m_state.projects();
            projects[i].path = resolved->path;
            m_state.setProjects(projects);
            changed = true;
        }
        m_bookmarks.stopAccessing(resolved->path);
    }
    // One save covers every change; when every path matches, nothing is written at start.
    if (changed)
        save();
}

void ProjectStore::save()
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // While the unreadable list can be neither copied nor moved, the list stays in memory only.
    if (!keepUnreadableListAside())
        return;

    if (const auto failure = WholeFile::write(m_filePath, encode(m_state.projects()))) {
        qCWarning(lcProjects) << "could not write" << m_filePath << *failure;
        // Without it the change is gone after a relaunch; the developer should know now. The list
        // in memory stays, and the next save writes it whole.
        m_state.appendLog(QStringLiteral("Could not save the project list to %1: %2").arg(m_filePath, *failure));
    }
}

bool ProjectStore::keepUnreadableListAside()
{
    OutsideFile::Kept kept;
    switch (m_setAside) {
    case SetAside::nothing:
        return true;
    case SetAside::copyBytes:
        kept = OutsideFile::keepCopy(m_filePath, m_undecodedBytes);
        if (kept.error.isEmpty())
            m_state.appendLog(QStringLiteral("The project list %1 could not be read; it was kept as %2")
                                  .arg(m_filePath, kept.keptAs));
        break;
    case SetAside::moveNode:
        kept = OutsideFile::setAside(m_filePath);
        // A file gone meanwhile gives no name and no error; that still counts as done below.
        if (!kept.keptAs.isEmpty())
            m_state.appendLog(QStringLiteral("The project list %1 was moved to %2").arg(m_filePath, kept.keptAs));
        break;
    }
    // Success clears the pending state, so the copy or move happens once.
    if (kept.error.isEmpty()) {
        m_setAside = SetAside::nothing;
        m_undecodedBytes.clear();
        return true;
    }
    // Replacing the damaged list without its copy would lose it for good; the list in memory stays
    // and a later save tries again.
    qCWarning(lcProjects) << "could not keep the unreadable project list aside; not saving:" << kept.error;
    m_state.appendLog(QStringLiteral("The project list was not saved: the unreadable list could not be kept as %1 (%2)")
                          .arg(OutsideFile::backupPath(m_filePath), kept.error));
    return false;
}

void ProjectStore::select(const QUuid &id)
{
    const qsizetype index = indexOf(m_state.projects(), id);
    // For an unknown id nothing changes, not even the selection.
    if (index < 0)
        return;

    m_state.setSelectedProjectID(id);
    QList<ProjectInfo> projects = m_state.projects();
    // Stamped with the current time, so after the sort the selected project comes first.
    projects[index].lastUsed = m_clock();
    m_state.setProjects(projects);
    sortByLastUsed(projects);
    m_state.setProjects(projects);
    save();
}

bool ProjectStore::add(const QString &folderPath)
{
    QList<ProjectInfo> projects = m_state.projects();
    // Matched on the exact path string; another spelling of the same folder is added as a new
    // project.
    const auto existing = std::find_if(projects.cbegin(), projects.cend(), [&](const ProjectInfo &p) { return p.path == folderPath; });
    if (existing != projects.cend()) {
        const qsizetype index = existing - projects.cbegin();
        const QUuid id = existing->id;
        // A folder deleted and made again at the same path (a fresh clone) is another folder: its old
        // bookmark would stay stale for good. One that still resolves is kept.
        const auto resolved = m_bookmarks.resolve(existing->pathBookmark);
        // The bookmark is renewed only when the old one fails or is stale. If the renewal fails,
        // the old bookmark stays, and the project is still stamped, selected and saved.
        if (!resolved || resolved->stale) {
            if (const auto renewed = m_bookmarks.create(folderPath))
                projects[index].pathBookmark = *renewed;
        }
        projects[index].lastUsed = m_clock();
        m_state.setProjects(projects);
        sortByLastUsed(projects);
        m_state.setProjects(projects);
        m_state.setSelectedProjectID(id);
        save();
        return true;
    }

    // The limit only bars new folders; a folder already listed was handled above whatever the
    // count.
    if (projects.size() >= maxProjects) {
        m_state.appendLog(QStringLiteral("%1 was not added: the project list holds at most five projects").arg(folderPath));
        return false;
    }
    const auto bookmark = m_bookmarks.create(folderPath);
    // A bookmark that cannot be made refuses the add without a log entry here.
    if (!bookmark)
        return false;

    ProjectInfo project;
    project.id = QUuid::createUuid();
    project.pathBookmark = *bookmark;
    project.path = folderPath;
    project.lastUsed = m_clock();
    projects.append(project);
    m_state.setProjects(projects);
    sortByLastUsed(projects);
    m_state.setProjects(projects);
    m_state.setSelectedProjectID(project.id);
    save();
    return true;
}

void ProjectStore::updateSelected(const std::optional<QString> &flavor, const std::optional<QString> &target)
{
    // Without a selection the first project is changed, but the selection itself stays unset.
    std::optional<QUuid> id = m_state.selectedProjectID();
    if (!id && !m_state.projects().isEmpty())
        id = m_state.projects().first().id;
    if (!id)
        return;

    const qsizetype index = indexOf(m_state.projects(), *id);
    if (index < 0)
        return;
    QList<ProjectInfo> projects = m_state.projects();
    // Both fields take the given values; none clears a field, and encode then leaves its key out
    // of the file.
    projects[index].flavor = flavor;
    m_state.setProjects(projects);
    projects[index].target = target;
    m_state.setProjects(projects);
    save();
}

} // namespace kestrival
