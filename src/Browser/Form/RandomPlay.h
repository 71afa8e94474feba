#pragma once
// Unit RandomPlay: the bookkeeping of the browser's random play and the
// choice of the next entry.
//
// Two ways to pick (PickRandomEntry):
// - group: within the current entry's group, each file once per cycle; the
//   cycle (PlayedFiles) restarts when every file was picked, and is carried
//   over to the counterparts of its files when the current entry's view
//   changes;
// - whole collection: any file of the view's groups (AllFiles, filled by
//   Refill), avoiding the recently played files and groups (FileHistory,
//   GroupHistory, kept by MarkPlayed in history Mode).
// Every pick draws at most 100 times, so a pick always ends.
//
// Identities are compared by one id: the file lists by FileId, the group
// history by GroupId, a view by ViewId.
//
// Random numbers come from a TRandomSource handed in at construction (tests
// hand a seeded or scripted one); without one the object seeds its own.
//
// Ownership: the model (Player) is not owned and must outlive the object; the
// random source is owned. Thread: main thread.

#include <cstdint>
#include <memory>
#include <random>

#include "MediaLibrary/DbId.h"
#include "Platform/Classes/Object.h"

class TAbstractPlayerClass;

// Uniform integers for the random draws.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // An integer in 0..count-1; count is at least 1.
    virtual int32_t Random(int32_t count) = 0;
};

// The generator the browser uses: seeded once, from the system's entropy or
// from a given seed (the same seed gives the same draws).
class TSeededRandom : public TRandomSource {
public:
    TSeededRandom();
    explicit TSeededRandom(uint32_t seed) : m_Engine(seed) {}
    int32_t Random(int32_t count) override;

private:
    std::mt19937 m_Engine;
};

// Reset: whether the view of the last pick is kept (the next pick in the same
// view then carries nothing over).
enum class TRandomReset { ForgetView, KeepView };
// PickRandomEntry: within the current entry's group, or over the whole
// collection of its view.
enum class TRandomScope { Group, WholeCollection };

class TRandomPlay : public TObject {
public:
    // Mode of MarkPlayed: plays are remembered in the histories.
    static constexpr uint8_t HistoryMode = 1;
    // The most draws one pick makes.
    static constexpr int MaxDraws = 100;

    // Raises EKivFatal "Player = nil" without a model. random: the source of
    // the draws; nullptr makes a TSeededRandom seeded from the system.
    explicit TRandomPlay(TAbstractPlayerClass* player, std::unique_ptr<TRandomSource> random = nullptr);
    ~TRandomPlay() override;

    // The base has no next item: Next is the root id.
    virtual void NextItem(const TDbId& dbId, TDbId& next);
    // AllGroups and AllFiles from the groups of view ViewId; the histories are
    // cleared, except at the first Refill after construction; the limits
    // become half the counts, capped by MaxGroupHistory and MaxFileHistory.
    virtual void Refill();
    // Empties PlayedFiles; PreviousIndex := CurrentIndex, and CurrentIndex :=
    // -1 unless the view is kept.
    virtual void Reset(TRandomReset reset);
    // In HistoryMode into the histories (RememberPlayed); otherwise into
    // PlayedFiles once per FileId.
    void MarkPlayed(const TDbId& dbId);
    // Moves the file (and its group) to the newest end of the histories,
    // dropping the oldest entries so that each holds at most its limit. A
    // limit of 0 or less keeps nothing.
    void RememberPlayed(const TDbId& dbId);
    // The entry to play after entry (entry itself when there is nothing to
    // draw from).
    TDbId PickRandomEntry(const TDbId& entry, TRandomScope scope);

    void SetFlag(uint8_t value) { Flag = value; }
    TRandomSource& RandomSource() { return *m_Random; }

    TAbstractPlayerClass* const Player;  // not owned
    uint8_t Mode = 0;
    // Set until the first Refill, which keeps the histories.
    bool KeepHistoryOnce = true;
    // The view of the last pick, and the view AllFiles was last filled for;
    // -1 none. (Construction resets, leaving -1 and 0.)
    int32_t CurrentIndex = 0;
    int32_t PreviousIndex = -1;
    int32_t ViewId = 0;
    TDbIdList PlayedFiles;
    TDbIdList AllFiles;
    TDbIdList AllGroups;
    // Oldest first.
    TDbIdList FileHistory;
    TDbIdList GroupHistory;
    int32_t MaxGroupHistory = 0;
    int32_t MaxFileHistory = 0;
    int32_t GroupHistoryLimit = 0;
    int32_t FileHistoryLimit = 0;
    uint8_t Flag = 0;

private:
    // Draw in 0..count-1; a source answering outside is held to the range.
    int32_t Draw(int32_t count);
    // PlayedFiles become their counterparts in view viewId; emptied when
    // the model raises.
    void CarryCycleTo(int32_t viewId);
    TDbId DrawFromCollection(const TDbId& entry);
    TDbId DrawFromGroup(const TDbId& entry, TRandomScope scope);

    std::unique_ptr<TRandomSource> m_Random;
};
