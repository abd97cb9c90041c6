#pragma once

#include <sigc++/signal.h>

#include <string>

/// A batch task of the toolbox: configured through the setters of the derived task, run by calling
/// it, and reporting what it does as messages through `m_MessageSignal`.
///
/// A message is a level and a text without line end. Levels: 0 progress and what the task did, 1 the
/// heading of one check or a value that a repair changed, 2 the repaired output written, 3 a problem
/// found (the task goes on), 4 an input that cannot be opened or is missing (the task or the check
/// fails). Messages are emitted on the calling thread before `operator()` returns; a task with no
/// connected slot runs the same way.
///
/// Copying a task copies its signal, and the copy shares the slots connected to the original.
class HxLandweaveToolboxTask
{
public:
    HxLandweaveToolboxTask() = default;
    HxLandweaveToolboxTask(const HxLandweaveToolboxTask&) = default;
    HxLandweaveToolboxTask& operator=(const HxLandweaveToolboxTask&) = default;
    virtual ~HxLandweaveToolboxTask();

    /// Runs the whole task with the current settings; true when it succeeded. Errors the task does
    /// not handle leave as exceptions.
    virtual bool operator()() = 0;
    /// The task's title.
    virtual std::string GetDescription() const = 0;

    /// Level and text of each message, to every connected slot in connection order.
    sigc::signal<void, int, std::string> m_MessageSignal;
};
