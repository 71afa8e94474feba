kiv_fuzz(fuzz_kivlinkrecord SOURCES ${CMAKE_CURRENT_LIST_DIR}/KivLinkRecord.cpp DEPS kiv_mediacommunication)
