<?xml version="1.0" encoding="UTF-8"?>
<!-- The dictionary part of a native XML export with node IDs and automatic sense numbers (they follow
     the senses' new places) left out and attributes in name order, so that two exports of the same
     entries compare equal byte for byte. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="/"><xsl:apply-templates select="//Database"/></xsl:template>
  <xsl:template match="*">
    <xsl:copy>
      <xsl:for-each select="@*[name() != 'id' and not(name() = 'Number' and parent::Sense)]"><xsl:sort select="name()"/><xsl:copy/></xsl:for-each>
      <xsl:apply-templates select="node()"/>
    </xsl:copy>
  </xsl:template>
  <xsl:template match="text()|comment()"><xsl:copy/></xsl:template>
</xsl:stylesheet>
