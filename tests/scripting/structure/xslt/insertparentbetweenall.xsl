<?xml version="1.0" encoding="UTF-8"?>
<!-- The senses directly under an entry share one group, where the first of them was. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="identity.xsl"/>
  <xsl:template match="Lemma/Sense[preceding-sibling::Sense]"/>
  <xsl:template match="Lemma/Sense[not(preceding-sibling::Sense)]">
    <SenseGroup><xsl:for-each select="../Sense"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:for-each></SenseGroup>
  </xsl:template>
</xsl:stylesheet>
