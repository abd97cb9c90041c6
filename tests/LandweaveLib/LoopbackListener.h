#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <thread>

namespace LandweaveTest
{

/// A TCP listener on the loopback interface that counts the connections made to it and closes each
/// at once, so that a client that does reach it fails quickly instead of waiting for an answer.
class LoopbackListener
{
public:
    LoopbackListener()
        : m_Acceptor(m_Io, {boost::asio::ip::make_address("127.0.0.1"), 0}),
          m_Port(m_Acceptor.local_endpoint().port())
    {
        Accept();
        m_Thread = std::thread([this] { m_Io.run(); });
    }
    ~LoopbackListener()
    {
        m_Io.stop();
        m_Thread.join();
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    /// "127.0.0.1:<port>".
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_Port); }
    int Connections() const { return m_Connections; }

private:
    void Accept()
    {
        m_Acceptor.async_accept(
            [this](const boost::system::error_code& error, boost::asio::ip::tcp::socket peer)
            {
                if (error)
                    return;
                ++m_Connections;
                boost::system::error_code ignored;
                peer.close(ignored);
                Accept();
            });
    }

    boost::asio::io_context m_Io;
    boost::asio::ip::tcp::acceptor m_Acceptor;
    unsigned short m_Port;
    std::atomic<int> m_Connections{0};
    std::thread m_Thread;
};

} // namespace LandweaveTest
