#pragma once

#include "LandweaveMFCUISDK/HxOutputInterface.h"
#include "LandweaveMFCUISDK/HxParameterInterface.h"

#include <boost/function.hpp>

/// The side of a bound control that holds its views: a parameter view `P` to show and edit, an
/// output view `O` to show read-only, or both. The control owns them: setting another deletes the one
/// it replaces, and the control deletes what it holds when it goes. After a view is set its
/// `m_ChangedCallback` refreshes the control; a window control makes that a refresh queued for the
/// window thread, because a parameter view's callback may run on the simulation thread.
///
/// A window class takes the bridge as a second base and implements the two refreshes, which do
/// nothing before its window exists. Window thread only.
template <class P, class O> class HxUIBridgeControl
{
public:
    HxUIBridgeControl() = default;
    HxUIBridgeControl(const HxUIBridgeControl&) = delete;
    HxUIBridgeControl& operator=(const HxUIBridgeControl&) = delete;
    virtual ~HxUIBridgeControl()
    {
        delete m_Parameter;
        delete m_Output;
    }

    /// Shows `parameter` (null: none) in place of the view held before.
    void SetParameterInterface(P* parameter)
    {
        if (m_Parameter != parameter)
            delete m_Parameter;
        m_Parameter = parameter;
        UpdateWindowState();
        if (m_Parameter != nullptr)
            m_Parameter->SetChangedCallback(ChangedCallback());
    }
    /// Shows `output` (null: none) in place of the view held before.
    void SetOutputInterface(O* output)
    {
        if (m_Output != output)
            delete m_Output;
        m_Output = output;
        UpdateWindowState();
        if (m_Output != nullptr)
            m_Output->m_ChangedCallback = ChangedCallback();
    }
    P* GetParameterInterface() const { return m_Parameter; }
    O* GetOutputInterface() const { return m_Output; }

    /// Shows what the views hold and enables the control, or clears and disables it without views.
    virtual void UpdateWindowState() = 0;
    /// Shows the views' current values. (Not `Update`, which is the toolkit's immediate repaint.)
    virtual void UpdateFromInterface() = 0;

protected:
    /// The refresh a view calls on a change; a window control queues it for the window thread.
    virtual boost::function<void()> ChangedCallback()
    {
        return [this]
        {
            UpdateFromInterface();
        };
    }
    /// Deletes both views at once: for a window whose refreshes must not run on views being deleted.
    void DeleteInterfaces()
    {
        delete m_Parameter;
        m_Parameter = nullptr;
        delete m_Output;
        m_Output = nullptr;
    }

private:
    P* m_Parameter = nullptr;
    O* m_Output = nullptr;
};
