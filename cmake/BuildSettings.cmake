# Values the program is built with. They end up in one generated source file so
# changing one recompiles a single translation unit.
set(ERP_DEFAULT_BASE_URL "https://api.qorlab.in" CACHE STRING "Default server base URL")
set(ERP_DEFAULT_OFFLINE_SALT "QDX_PEPR_1849" CACHE STRING "Default salt of offline sign-in verifiers")
set(ERP_SUPPORT_PHONE "+91 80000 12345" CACHE STRING "Support phone number")
set(ERP_SUPPORT_EMAIL "support@qorlab.in" CACHE STRING "Support e-mail address")
set(ERP_BILL_FALLBACK_EMAIL "billing@qorlab.in" CACHE STRING "E-mail printed on bills when the lab has none")
set(ERP_PRODUCT_NOTICE "Qor Lab ERP for Windows 11. Licensed for laboratory use." CACHE STRING "Product notice line")
set(ERP_OFFLINE_NOTICE "You can sign in offline on this workstation with the last account that signed in online here." CACHE STRING "Offline notice of the sign-in screen")
set(ERP_MESSAGING_WEB_URL "https://web.whatsapp.com" CACHE STRING "Messaging service web address")
set(ERP_MESSAGING_APP_URL "https://api.whatsapp.com" CACHE STRING "Messaging service app address (hands over to the installed app)")
set(ERP_REPORT_FORMATS_URL "https://qorlab.in/report-formats" CACHE STRING "Report formats link")

# Default signatory texts of the printed report, used until the lab sets its own:
# a short script signature for each of the three blocks and the display names of
# blocks 2 and 3.
set(ERP_SIG1_SIGNATURE "A. Verma" CACHE STRING "Default script signature of the left signatory block")
set(ERP_SIG2_SIGNATURE "R. Mehta" CACHE STRING "Default script signature of the centre signatory block")
set(ERP_SIG2_TITLE "Dr. R. Mehta" CACHE STRING "Default name line of the centre signatory block")
set(ERP_SIG3_SIGNATURE "S. Iyer" CACHE STRING "Default script signature of the right signatory block")
set(ERP_SIG3_TITLE "Dr. S. Iyer" CACHE STRING "Default name line of the right signatory block")

set(ERP_BUILD_SETTINGS_CPP "${CMAKE_BINARY_DIR}/generated/build_settings.cpp")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.cpp.in" "${ERP_BUILD_SETTINGS_CPP}" @ONLY)
