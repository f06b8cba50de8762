<?xml version="1.0" encoding="UTF-8"?>
<!-- Every sense directly under an entry gets a group of its own. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="identity.xsl"/>
  <xsl:template match="Lemma/Sense"><SenseGroup><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></SenseGroup></xsl:template>
</xsl:stylesheet>
