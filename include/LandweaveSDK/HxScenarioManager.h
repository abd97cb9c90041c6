#pragma once

#include "LandweaveSDK/HxInterfacePortMediator.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

class HxModelController;

/// The scenarios of a project, and the mediator through which blocks exchange values with their
/// interface ports.
///
/// This version keeps the project's "scenarios" element as it was read and writes it back unchanged,
/// so a project's scenarios survive opening and saving; as a mediator it calls the port operations
/// and nothing more. The model controller owns it. Used on the thread that reads and writes the
/// project, and as a mediator on the simulation worker.
class HxScenarioManager : public HxInterfacePortMediator
{
public:
    HxScenarioManager();
    HxScenarioManager(const HxScenarioManager&) = delete;
    HxScenarioManager& operator=(const HxScenarioManager&) = delete;
    virtual ~HxScenarioManager();

    /// Forgets the scenarios.
    void Clear();
    /// Keeps a copy of `scenarios` (its attributes and everything below it); null means no scenarios.
    void OnRead(const xercesc::DOMElement* scenarios, HxModelController& controller);
    /// Appends the kept attributes and content to `scenarios`; nothing when there are no scenarios.
    void OnWrite(xercesc::DOMElement* scenarios) const;
    /// Puts the master scenario `masterScenario` into the stored `scenarios` element. This version
    /// holds no scenario of its own to put there: it changes nothing and answers false.
    bool WriteMasterScenario(xercesc::DOMElement* scenarios, int masterScenario) const;
    /// Puts the active sub-scenario of `parameterGroup` into the stored `scenarios` element. This
    /// version changes nothing and answers false.
    bool WriteActiveSubScenario(xercesc::DOMElement* scenarios, int parameterGroup) const;

private:
    /// A document whose root is the copy of the element read; null when there is none.
    xercesc::DOMDocument* m_Scenarios;
};
