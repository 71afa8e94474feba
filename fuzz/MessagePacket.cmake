kiv_fuzz(fuzz_messagepacket SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessagePacket.cpp DEPS kiv_platform_messaging)
